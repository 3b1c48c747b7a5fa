/*
 * Reads and writes vectors as the XML attributes x, y and, with three components, z of one node.
 * Loading picks the attribute reader from the component type at compile time, and the node
 * constructors go through the same loading code.
 */
#include "Code/90.Utility/Vector.h"

#include <string_view>
#include <type_traits>

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav::CoreMath {

namespace {

template <typename T>
T ReadComponent(const pugi::xml_node& node, std::wstring_view attribute)
{
    if constexpr (std::is_same_v<T, bool>)
        return NHelperXML::attributeBool(node, attribute);
    else if constexpr (std::is_same_v<T, float>)
        return NHelperXML::attributeFloat(node, attribute);
    else
        return NHelperXML::attributeInt(node, attribute);
}

}  // namespace

template <typename T>
Vector2<T>::Vector2(const pugi::xml_node& node)
{
    LoadFromData(node);
}

template <typename T>
void Vector2<T>::LoadFromData(const pugi::xml_node& node)
{
    CHECK(!node.empty());
    // An empty node leaves the components as they were before the call.
    if (node.empty())
        return;
    _x = ReadComponent<T>(node, L"x");
    _y = ReadComponent<T>(node, L"y");
}

template <typename T>
void Vector2<T>::SaveToData(pugi::xml_node node) const
{
    // The node is a pugixml handle, so this copy still refers to the caller's element.
    NHelperXML::appendAttribute(node, L"x", _x);
    NHelperXML::appendAttribute(node, L"y", _y);
}

template <typename T>
Vector3<T>::Vector3(const pugi::xml_node& node)
{
    LoadFromData(node);
}

template <typename T>
void Vector3<T>::LoadFromData(const pugi::xml_node& node)
{
    CHECK(!node.empty());
    if (node.empty())
        return;
    _x = ReadComponent<T>(node, L"x");
    _y = ReadComponent<T>(node, L"y");
    _z = ReadComponent<T>(node, L"z");
}

template <typename T>
void Vector3<T>::SaveToData(pugi::xml_node node) const
{
    NHelperXML::appendAttribute(node, L"x", _x);
    NHelperXML::appendAttribute(node, L"y", _y);
    NHelperXML::appendAttribute(node, L"z", _z);
}

// The template bodies are visible only here, so a further component type needs its own line or its
// users fail to link.
template class Vector2<int>;
template class Vector2<float>;
template class Vector3<int>;
template class Vector3<float>;
template class Vector3<bool>;

}  // namespace zav::CoreMath
