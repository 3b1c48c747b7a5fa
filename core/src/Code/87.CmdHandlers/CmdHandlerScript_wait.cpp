// Handlers of waiting, reading on, comment blocks and Lua.
#include "Code/87.CmdHandlers/CmdHandlers.h"

namespace zav::NCommands {

CommandResult Execute_continueRead(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_wait(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_commentStart(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_lua(const ParseInfo&) { return CommandResult::error_not_implemented; }

}  // namespace zav::NCommands
