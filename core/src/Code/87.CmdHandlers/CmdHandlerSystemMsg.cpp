// Handlers of the system-message and memory commands.
#include <cstdint>
#include <cstdlib>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

// A megabyte of the bound is a decimal one.
constexpr uint64_t kBytesPerMb = 1000000;

}  // namespace

CommandResult Execute_releaseUnusedMemoryAutoBound(const ParseInfo& info)
{
    if (info.tokens.size() < 2 || !NHelper::checkStringIsNumber(info.tokens[1]))
        return CommandResult::error_invalid_input;
    // Leading sign and digits; a fraction is cut off.
    const int64_t mbs = std::wcstoll(info.tokens[1].c_str(), nullptr, 10);
    ZAV_LOG("setting releaseUnusedMemoryAutoBound: {} mbs", mbs);
    // A negative bound wraps to a byte count no budget reaches.
    CoreHelper::SysVars().releaseUnusedMemoryAutoBound.setCurVal(static_cast<uint64_t>(mbs) * kBytesPerMb);
    return CommandResult::success;
}

CommandResult Execute_SystemDialog(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_SystemError(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_SystemLog(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_SystemMessage(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_createDummyCG(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_releaseUnusedMemory(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_setTitleSuffix(const ParseInfo&) { return CommandResult::error_not_implemented; }

}  // namespace zav::NCommands
