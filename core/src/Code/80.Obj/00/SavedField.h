// A plain field of an object or its record as an attribute of the object's "properties" element,
// and a vector or colour as a child element of it: a class lists its fields once, and the same list
// writes and reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NObj.h"
#include "Code/89.Misc/XmlAttributes.h"

namespace zav {

template <typename Owner>
struct SavedField {
    const wchar_t* attribute;
    std::variant<bool Owner::*, int32_t Owner::*, float Owner::*, double Owner::*, std::wstring Owner::*> member;
};

// Appends one attribute per field, in the list's order.
template <typename Owner>
void SaveFields(pugi::xml_node properties, const Owner& owner, std::span<const SavedField<Owner>> fields)
{
    for (const SavedField<Owner>& field : fields)
        std::visit([&](auto member) { NHelperXML::appendAttribute(properties, field.attribute, owner.*member); },
                   field.member);
}

// Reads every field back; a missing attribute reads as false, 0 or empty text.
template <typename Owner>
void LoadFields(const pugi::xml_node& properties, Owner& owner, std::span<const SavedField<Owner>> fields)
{
    for (const SavedField<Owner>& field : fields)
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(owner.*member)>;
                if constexpr (std::is_same_v<Value, bool>)
                    owner.*member = NHelperXML::attributeBool(properties, field.attribute);
                else if constexpr (std::is_same_v<Value, int32_t>)
                    owner.*member = NHelperXML::attributeInt(properties, field.attribute);
                else if constexpr (std::is_same_v<Value, float>)
                    owner.*member = NHelperXML::attributeFloat(properties, field.attribute);
                else if constexpr (std::is_same_v<Value, double>)
                    owner.*member = NHelperXML::attributeDouble(properties, field.attribute);
                else
                    owner.*member = NHelperXML::attributeText(properties, field.attribute);
            },
            field.member);
}

// The object element as NObj writes it, with "properties" holding the listed fields of owner (the
// object itself or its record): the whole save of a class whose fields are all plain.
template <typename Owner>
bool SaveObjWithFields(NObj& obj, pugi::xml_node obj_node, const Owner& owner,
                       std::span<const SavedField<Owner>> fields)
{
    if (!obj.NObj::SaveObjToData(obj_node))
        return false;
    SaveFields(NHelperXML::appendChild(obj_node, L"properties"), owner, fields);
    return true;
}

// A new T from its element (NObj::NewFromData) with the listed fields of ownerOf(object) read back:
// the whole load of such a class.
template <typename T, typename Owner, typename OwnerOf>
std::shared_ptr<T> NewObjWithFields(const pugi::xml_node& obj_node, OwnerOf ownerOf,
                                    std::span<const SavedField<Owner>> fields)
{
    std::shared_ptr<T> obj = NObj::NewFromData<T>(obj_node);
    if (obj)
        LoadFields(NHelperXML::childNamed(obj_node, L"properties"), ownerOf(*obj), fields);
    return obj;
}

// A field written by its own SaveToData into a child element of that name.
template <typename Owner, typename Value>
struct SavedElement {
    const wchar_t* element;
    Value Owner::*member;
};

// Appends one element per field, in the list's order.
template <typename Owner, typename Value>
void SaveElements(pugi::xml_node properties, const Owner& owner,
                  std::span<const SavedElement<Owner, Value>> elements)
{
    for (const SavedElement<Owner, Value>& field : elements)
        (owner.*field.member).SaveToData(NHelperXML::appendChild(properties, field.element));
}

// Reads every field back; a missing element reads as `missing`.
template <typename Owner, typename Value>
void LoadElements(const pugi::xml_node& properties, Owner& owner,
                  std::span<const SavedElement<Owner, Value>> elements, const Value& missing)
{
    for (const SavedElement<Owner, Value>& field : elements) {
        const pugi::xml_node node = NHelperXML::childNamed(properties, field.element);
        owner.*field.member = node ? Value(node) : missing;
    }
}

}  // namespace zav
