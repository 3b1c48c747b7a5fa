// A file name numbered in the printf style ("v%03d.ogg" and 21 give "v021.ogg"), as voice series and
// numbered animation frames write them. Only what a number needs is accepted, so a script's format
// can neither read past its one argument nor ask for a page of padding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zav::NHelper {

// The format with its one integer conversion replaced by the value: flags "-+ #0", a width and a
// precision of at most 32 each, one of d i u o x X (u, o, x and X show the value as 32-bit
// unsigned); "%%" is a percent sign. Empty for anything else: no conversion, two, a length
// modifier, "*", another letter or a larger width.
std::optional<std::wstring> formatNumbered(std::wstring_view format, int32_t value);

}  // namespace zav::NHelper
