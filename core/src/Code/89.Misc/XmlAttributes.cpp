#include "Code/89.Misc/XmlAttributes.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

#include "Code/89.Misc/SavedNumberWatch.h"
#include "Code/89.Misc/TextEdit.h"

namespace zav::NHelperXML {

namespace {

// strtod, behind pugixml's float readers, skips C's isspace set (pugixml skips XML's white space
// before an integer).
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexChar(char c) { return IsDecimalDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
bool IsHexPrefix(std::string_view text, size_t at)
{
    return at + 1 < text.size() && text[at] == '0' && (text[at + 1] | 0x20) == 'x';
}

std::string_view ValueOf(const pugi::xml_node& node, std::wstring_view attribute)
{
    return node.attribute(NHelper::ws2s(attribute).c_str()).value();
}

// The integer rule of pugixml: the leading digits count, out-of-range values saturate.
template <typename T>
T ReadInteger(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && IsXmlSpace(text[at]))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    int base = 10;
    if (IsHexPrefix(text, at)) {
        at += 2;
        base = 16;
    }
    // An unsigned target takes no sign of its own, so "--1" or "0x-1" reads nothing.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), magnitude, base);
    (void)end;
    if (error == std::errc::invalid_argument)
        magnitude = 0;
    else if (error == std::errc::result_out_of_range)
        magnitude = std::numeric_limits<std::uint64_t>::max();

    constexpr auto maxMagnitude = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    constexpr std::uint64_t minMagnitude = std::is_signed_v<T> ? maxMagnitude + 1 : 0;
    if (negative)
        return magnitude > minMagnitude ? std::numeric_limits<T>::min()
                                        : static_cast<T>(-static_cast<std::int64_t>(magnitude));
    return magnitude > maxMagnitude ? std::numeric_limits<T>::max() : static_cast<T>(magnitude);
}

// from_chars reports "out of range" when the value rounds to zero or to infinity; which one follows
// from the place of the first non-zero digit plus the exponent.
bool Overflows(std::string_view number, bool hex)
{
    const auto isDigit = hex ? IsHexChar : IsDecimalDigit;
    size_t at = 0;
    while (at < number.size() && isDigit(number[at]))
        ++at;
    long long leading = 0;
    bool found = false;
    for (size_t k = 0; k < at && !found; ++k)
        if (number[k] != '0') {
            leading = static_cast<long long>(at - k) - 1;
            found = true;
        }
    if (at < number.size() && number[at] == '.') {
        const size_t fraction = ++at;
        while (at < number.size() && isDigit(number[at]))
            ++at;
        for (size_t k = fraction; k < at && !found; ++k)
            if (number[k] != '0') {
                leading = -static_cast<long long>(k - fraction) - 1;
                found = true;
            }
    }
    long long exponent = 0;
    if (at < number.size() && (number[at] | 0x20) == (hex ? 'p' : 'e')) {
        ++at;
        if (at < number.size() && number[at] == '+')
            ++at;
        const bool negative = at < number.size() && number[at] == '-';
        constexpr long long limit = 1LL << 60;
        const auto [end, error] = std::from_chars(number.data() + at, number.data() + number.size(), exponent);
        (void)end;
        if (error == std::errc::result_out_of_range)
            exponent = negative ? -limit : limit;
        exponent = std::clamp(exponent, -limit, limit);
    }
    // A hex digit is four binary places and a hex exponent counts binary places.
    return found && leading * (hex ? 4 : 1) + exponent > 0;
}

// strtod's rule in the "C" locale: white space, one sign, decimal or "0x" hex, inf and nan.
double ReadDouble(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && IsCSpace(text[at]))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    // from_chars would take a second minus sign itself.
    if (at < text.size() && text[at] == '-')
        return 0.0;
    const double sign = negative ? -1.0 : 1.0;
    bool hex = false;
    if (IsHexPrefix(text, at)) {
        // Without a digit after "0x" strtod reads just the "0".
        if (!(at + 2 < text.size() && (IsHexChar(text[at + 2]) || text[at + 2] == '.')))
            return sign * 0.0;
        at += 2;
        hex = true;
    }
    const char* first = text.data() + at;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value,
                                              hex ? std::chars_format::hex : std::chars_format::general);
    if (error == std::errc::invalid_argument)
        return hex ? sign * 0.0 : 0.0;
    if (error == std::errc::result_out_of_range)
        value = Overflows(std::string_view(first, static_cast<size_t>(end - first)), hex)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    return sign * value;
}

// Rounds like the hardware conversion, without converting a value beyond the float range.
float NarrowToFloat(double value)
{
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        // Halfway between FLT_MAX and 2^128 rounds to even, which is infinity.
        const double halfway = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
        const float magnitude = std::fabs(value) >= halfway ? std::numeric_limits<float>::infinity() : FLT_MAX;
        return std::signbit(value) ? -magnitude : magnitude;
    }
    return static_cast<float>(value);
}

bool ReadBool(std::string_view text)
{
    if (text.empty())
        return false;
    const char first = text.front();
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

std::string Text(std::wstring_view value) { return NHelper::ws2s(value); }
std::string Text(int value) { return fmt::format("{}", value); }
std::string Text(unsigned value) { return fmt::format("{}", value); }
std::string Text(float value) { return fmt::format("{:.9g}", value); }
std::string Text(double value) { return fmt::format("{:.17g}", value); }
std::string Text(bool value) { return value ? "true" : "false"; }

pugi::xml_attribute Assign(pugi::xml_attribute attribute, const std::string& text)
{
    attribute.set_value(text.c_str(), text.size());
    return attribute;
}

template <typename T>
pugi::xml_attribute Append(pugi::xml_node node, std::wstring_view attribute, T value)
{
    return Assign(node.append_attribute(NHelper::ws2s(attribute).c_str()), Text(value));
}

template <typename T>
pugi::xml_attribute Set(pugi::xml_node node, std::wstring_view attribute, T value)
{
    const std::string key = NHelper::ws2s(attribute);
    pugi::xml_attribute found = node.attribute(key.c_str());
    if (!found)
        found = node.append_attribute(key.c_str());
    return Assign(found, Text(value));
}

}  // namespace

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::wstring name(const pugi::xml_node& node) { return NHelper::s2ws(node.name()); }

std::wstring attributeText(const pugi::xml_node& node, std::wstring_view attribute)
{
    return NHelper::s2ws(ValueOf(node, attribute));
}

pugi::xml_node childNamed(const pugi::xml_node& node, std::wstring_view child)
{
    return node.child(NHelper::ws2s(child).c_str());
}

pugi::xml_node appendChild(pugi::xml_node node, std::wstring_view child)
{
    return node.append_child(NHelper::ws2s(child).c_str());
}

pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, std::wstring_view value)
{
    return Append(node, attribute, value);
}
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, const wchar_t* value)
{
    return Append(node, attribute, std::wstring_view(value ? value : L""));
}
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, int value)
{
    return Append(node, attribute, value);
}
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, unsigned value)
{
    return Append(node, attribute, value);
}
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, float value)
{
    return Append(node, attribute, value);
}
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, double value)
{
    return Append(node, attribute, value);
}
pugi::xml_attribute appendAttribute(pugi::xml_node node, std::wstring_view attribute, bool value)
{
    return Append(node, attribute, value);
}

pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, std::wstring_view value)
{
    return Set(node, attribute, value);
}
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, const wchar_t* value)
{
    return Set(node, attribute, std::wstring_view(value ? value : L""));
}
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, int value)
{
    return Set(node, attribute, value);
}
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, unsigned value)
{
    return Set(node, attribute, value);
}
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, float value)
{
    return Set(node, attribute, value);
}
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, double value)
{
    return Set(node, attribute, value);
}
pugi::xml_attribute setAttribute(pugi::xml_node node, std::wstring_view attribute, bool value)
{
    return Set(node, attribute, value);
}

int attributeInt(const pugi::xml_node& node, std::wstring_view attribute)
{
    const std::string_view text = ValueOf(node, attribute);
    SavedNumberWatch::Note(node, attribute, text, true);
    return ReadInteger<int>(text);
}

unsigned attributeUint(const pugi::xml_node& node, std::wstring_view attribute)
{
    const std::string_view text = ValueOf(node, attribute);
    SavedNumberWatch::Note(node, attribute, text, true);
    return ReadInteger<unsigned>(text);
}

float attributeFloat(const pugi::xml_node& node, std::wstring_view attribute)
{
    const std::string_view text = ValueOf(node, attribute);
    const float value = NarrowToFloat(ReadDouble(text));
    SavedNumberWatch::Note(node, attribute, text, std::isfinite(value));
    return value;
}

double attributeDouble(const pugi::xml_node& node, std::wstring_view attribute)
{
    const std::string_view text = ValueOf(node, attribute);
    const double value = ReadDouble(text);
    SavedNumberWatch::Note(node, attribute, text, std::isfinite(value));
    return value;
}

double attributeAnyDouble(const pugi::xml_node& node, std::wstring_view attribute)
{
    return ReadDouble(ValueOf(node, attribute));
}

bool attributeBool(const pugi::xml_node& node, std::wstring_view attribute)
{
    return ReadBool(ValueOf(node, attribute));
}

bool textReadsAsTrue(std::wstring_view text)
{
    // Only the first character counts, and only an ASCII one can make the text true.
    const char first = text.empty() || text.front() > 0x7f ? '\0' : static_cast<char>(text.front());
    return ReadBool(std::string_view(&first, 1));
}

std::wstring attributeValue(const pugi::xml_attribute& attribute) { return NHelper::s2ws(attribute.value()); }

pugi::xml_node getChildOrAdd(pugi::xml_node node, std::wstring_view child)
{
    pugi::xml_node found = childNamed(node, child);
    return found ? found : appendChild(node, child);
}

std::pair<pugi::xml_attribute, bool> getAttribute(pugi::xml_node node, std::wstring_view attribute)
{
    const std::string key = NHelper::ws2s(attribute);
    if (pugi::xml_attribute found = node.attribute(key.c_str()))
        return {found, false};
    return {node.append_attribute(key.c_str()), true};
}

pugi::xml_node getChildByAttributeOrAdd(pugi::xml_node node, std::wstring_view child, std::wstring_view attribute,
                                        std::wstring_view value)
{
    const std::string childKey = NHelper::ws2s(child);
    const std::string attributeKey = NHelper::ws2s(attribute);
    const std::string valueText = NHelper::ws2s(value);
    if (pugi::xml_node found =
            node.find_child_by_attribute(childKey.c_str(), attributeKey.c_str(), valueText.c_str()))
        return found;
    pugi::xml_node added = node.append_child(childKey.c_str());
    appendAttribute(added, attribute, value);
    return added;
}

long long attributeInt64(const pugi::xml_node& node, std::wstring_view attribute)
{
    const std::string_view text = ValueOf(node, attribute);
    SavedNumberWatch::Note(node, attribute, text, true);
    return ReadInteger<long long>(text);
}

}  // namespace zav::NHelperXML
