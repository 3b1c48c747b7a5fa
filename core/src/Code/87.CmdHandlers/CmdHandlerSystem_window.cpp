// Handlers of the window settings: the colour of the bars around the picture, the colour the render
// targets are cleared to, and the touch filter of the current screen space.
#include <cstdint>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

CommandResult SetWindowSettingColour(const ParseInfo& info, LineTrackVar<CoreMath::Colour> SysVars::*member)
{
    const NHelper::ColourArg colour = NHelper::getColourFromArg(info.tokens, 1);
    if (colour.failed)
        return CommandResult::error_invalid_input;
    (CoreHelper::SysVars().*member).setCurVal(colour.colour);
    return CommandResult::success;
}

}  // namespace

CommandResult Execute_windowClearRGB(const ParseInfo& info)
{
    return SetWindowSettingColour(info, &SysVars::windowClearColour);
}

CommandResult Execute_clearRGB(const ParseInfo& info) { return SetWindowSettingColour(info, &SysVars::clear); }

CommandResult Execute_touchFilterRange(const ParseInfo& info)
{
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    const int32_t range = CmdHandlers::TokenToInt(info.tokens[1]);
    if (!IsTouchFilterRange(range))
        return CommandResult::error_invalid_input;
    CoreHelper::SysVars().touchFilterRange.getCurValMod()[SysVars::GetCurrentScreenspaceName()] =
        static_cast<TouchFilterRange>(range);
    return CommandResult::success;
}

}  // namespace zav::NCommands
