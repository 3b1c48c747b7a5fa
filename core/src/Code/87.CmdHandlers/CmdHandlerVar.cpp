// Handlers of the variable commands.
#include "Code/87.CmdHandlers/CmdHandlers.h"

namespace zav::NCommands {

CommandResult Execute_var(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_temp_globalvar(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_datavar(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_globalvar(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_systemvar(const ParseInfo&) { return CommandResult::error_not_implemented; }

}  // namespace zav::NCommands
