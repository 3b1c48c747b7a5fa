// Text, number, time and random helpers: how script arguments are read everywhere in the engine.
#pragma once

#include <string>
#include <string_view>

namespace zav::NHelper {

// UTF-8 to engine text; malformed input is reported and gives "invalid_string".
std::wstring s2ws(std::string_view text);
// Engine text to UTF-8; a value that is not a code point becomes U+FFFD.
std::string ws2s(std::wstring_view text);

}  // namespace zav::NHelper
