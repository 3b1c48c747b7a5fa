#include "Code/89.Misc/Helper_printf.h"

#include <cstdio>
#include <string>

namespace zav::NHelper {

namespace {

constexpr int kFormatMostDigits = 32;

bool IsFormatDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Digits from at on, at most kFormatMostDigits in value; false when larger.
bool ReadFormatNumber(std::wstring_view format, size_t& at, std::string& spec)
{
    int value = 0;
    while (at < format.size() && IsFormatDigit(format[at])) {
        value = value * 10 + (format[at] - L'0');
        if (value > kFormatMostDigits)
            return false;
        spec += static_cast<char>(format[at]);
        ++at;
    }
    return true;
}

}  // namespace

std::optional<std::wstring> formatNumbered(std::wstring_view format, int32_t value)
{
    std::wstring result;
    bool converted = false;
    for (size_t at = 0; at < format.size(); ++at) {
        if (format[at] != L'%') {
            result += format[at];
            continue;
        }
        ++at;
        if (at < format.size() && format[at] == L'%') {
            result += L'%';
            continue;
        }
        if (converted)
            return std::nullopt;
        std::string spec = "%";
        while (at < format.size() && std::wstring_view(L"-+ #0").find(format[at]) != std::wstring_view::npos)
            spec += static_cast<char>(format[at++]);
        if (!ReadFormatNumber(format, at, spec))
            return std::nullopt;
        if (at < format.size() && format[at] == L'.') {
            spec += '.';
            ++at;
            if (!ReadFormatNumber(format, at, spec))
                return std::nullopt;
        }
        if (at >= format.size() || std::wstring_view(L"diuoxX").find(format[at]) == std::wstring_view::npos)
            return std::nullopt;
        const wchar_t conversion = format[at];
        spec += static_cast<char>(conversion);
        // Width and precision are at most 32: the text fits with room to spare.
        char text[128];
        const int written = conversion == L'd' || conversion == L'i'
                                ? std::snprintf(text, sizeof(text), spec.c_str(), static_cast<int>(value))
                                : std::snprintf(text, sizeof(text), spec.c_str(), static_cast<unsigned>(value));
        if (written < 0 || static_cast<size_t>(written) >= sizeof(text))
            return std::nullopt;
        result.append(text, text + written);
        converted = true;
    }
    if (!converted)
        return std::nullopt;
    return result;
}

}  // namespace zav::NHelper
