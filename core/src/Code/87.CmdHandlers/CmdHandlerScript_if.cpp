// Handlers of the condition commands: if, elseif and else.
#include "Code/87.CmdHandlers/CmdHandlers.h"

namespace zav::NCommands {

CommandResult Execute_vif(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_velseif(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_velse(const ParseInfo&) { return CommandResult::error_not_implemented; }

}  // namespace zav::NCommands
