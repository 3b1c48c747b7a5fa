// Element and attribute access in engine (wide) text over pugixml's UTF-8 storage; numbers and
// booleans follow pugixml's conversion rules but never depend on the locale.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

namespace zav::NHelperXML {

// XML's white space: space, tab, carriage return and line feed.
bool IsXmlSpace(char c);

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
// As attributeDouble, for a number that may be NaN or infinite by right (a script's value): a
// SavedNumberWatch does not note it.
double attributeAnyDouble(const pugi::xml_node& node, std::wstring_view attribute);
// The same reading of a boolean for a text already taken from the settings.
bool textReadsAsTrue(std::wstring_view text);

// The text of an attribute handle; empty for an empty handle.
std::wstring attributeValue(const pugi::xml_attribute& attribute);

// The named child element, appended when missing.
pugi::xml_node getChildOrAdd(pugi::xml_node node, std::wstring_view child);
// The named attribute, and true when it was missing: it is then appended without a value.
std::pair<pugi::xml_attribute, bool> getAttribute(pugi::xml_node node, std::wstring_view attribute);
// The first child of that name whose attribute has that value; else such a child, appended.
pugi::xml_node getChildByAttributeOrAdd(pugi::xml_node node, std::wstring_view child, std::wstring_view attribute,
                                        std::wstring_view value);

// As attributeInt, over the 64-bit range: lets a reader tell a value beyond 32 bits from one at
// the 32-bit limit.
long long attributeInt64(const pugi::xml_node& node, std::wstring_view attribute);

}  // namespace zav::NHelperXML
