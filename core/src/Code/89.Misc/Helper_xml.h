// Element and attribute access in engine (wide) text over pugixml's UTF-8 storage; numbers and
// booleans follow pugixml's conversion rules but never depend on the locale.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace zav::NHelperXML {

// The element's name; empty for an empty node.
std::wstring name(const pugi::xml_node& node);
// The attribute's text; empty when the attribute is missing.
std::wstring attributeText(const pugi::xml_node& node, std::wstring_view attribute);
// The first child element with that name, or an empty node.
pugi::xml_node childNamed(const pugi::xml_node& node, std::wstring_view child);
// Appends a child element with that name and returns it (an empty node when node is empty).
pugi::xml_node appendChild(pugi::xml_node node, std::wstring_view child);

// Always appends a new attribute, even when one of that name exists.
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, std::wstring_view value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, const wchar_t* value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, int value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, unsigned value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, float value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, double value);
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, bool value);

// Changes the first attribute of that name, appending it when missing.
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, std::wstring_view value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, const wchar_t* value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, int value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, unsigned value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, float value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, double value);
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, bool value);

// Numbers are read from the leading part of the text (leading white space, a sign, "0x" for hex);
// nothing usable or a missing attribute gives 0. Integers saturate at their range.
// Booleans are true when the text begins with 1, t, T, y or Y.
// Floats are written with 9 significant digits, doubles with 17, booleans as "true"/"false".
int attributeInt(const pugi::xml_node& node, std::wstring_view attribute);
unsigned attributeUint(const pugi::xml_node& node, std::wstring_view attribute);
float attributeFloat(const pugi::xml_node& node, std::wstring_view attribute);
double attributeDouble(const pugi::xml_node& node, std::wstring_view attribute);
bool attributeBool(const pugi::xml_node& node, std::wstring_view attribute);

}  // namespace zav::NHelperXML
