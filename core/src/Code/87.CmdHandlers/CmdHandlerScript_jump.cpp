// Handlers of the jumps and bookmarks.
#include "Code/87.CmdHandlers/CmdHandlers.h"

namespace zav::NCommands {

CommandResult Execute_bookmark(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_jump(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_finaljump(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_srcScriptJump(const ParseInfo&) { return CommandResult::error_not_implemented; }

}  // namespace zav::NCommands
