// Argument readers, and the fetch of an image argument, that several command handlers share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"

namespace zav {
class SysVars;
template <typename T>
class LineTrackVar;
}  // namespace zav

namespace zav::CmdHandlers {

// The leading decimal integer of a token that was checked to be a number.
int32_t TokenToInt(const std::wstring& token);
// The value of a token that was checked to be a number, read without the locale.
double TokenToDouble(const std::wstring& token);
// The switch commands: a boolean token into one line-tracked system variable.
CommandResult SetSwitch(const ParseInfo& info, LineTrackVar<bool> SysVars::*variable);

// The camera words, as keys of command options.
inline constexpr std::array<std::wstring_view, 5> kCameraWordKeys = {L"on_camera", L"lock_y", L"lock_xy", L"2DView",
                                                                     L"3DView"};
// Whether tokens[index] is one of the options of the keys (false past the last token). A word there
// that is none of them is noted as a warning naming it, its place, the words read there and the
// nearest of them; the command logs it once its line has run without the word.
bool CheckOptionWord(const std::vector<std::wstring>& tokens, size_t index,
                     std::initializer_list<std::wstring_view> keys);
// The same with the camera words after the keys.
bool CheckOptionOrCameraWord(const std::vector<std::wstring>& tokens, size_t index,
                             std::initializer_list<std::wstring_view> keys);

}  // namespace zav::CmdHandlers
