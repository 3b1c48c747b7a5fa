#include "Code/89.Misc/Helper.h"

#include "Platform/Console.h"
#include "Platform/Utf8.h"

namespace zav::NHelper {

std::wstring s2ws(std::string_view text)
{
    std::wstring out;
    if (!Utf8::Decode(text, out)) {
        Console::Error{} << "failed to convert: " << text;
        return L"invalid_string";
    }
    return out;
}

std::string ws2s(std::wstring_view text) { return Utf8::Encode(text); }

}  // namespace zav::NHelper
