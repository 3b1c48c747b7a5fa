#include "Code/87.CmdHandlers/CmdHandlerArgs.h"

#include <cwchar>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/89.Misc/Helper.h"

namespace zav::CmdHandlers {

int32_t TokenToInt(const std::wstring& token) { return static_cast<int32_t>(std::wcstol(token.c_str(), nullptr, 10)); }

CommandResult SetSwitch(const ParseInfo& info, LineTrackVar<bool> SysVars::*variable)
{
    if (!NHelper::checkArgsAreBool(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    (CoreHelper::SysVars().*variable).setCurVal(NHelper::isTrueToken(info.tokens[1]));
    return CommandResult::success;
}

}  // namespace zav::CmdHandlers
