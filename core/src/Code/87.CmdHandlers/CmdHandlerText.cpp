// Handlers of the text commands.
#include "Code/87.CmdHandlers/CmdHandlers.h"

namespace zav::NCommands {

CommandResult Execute_textReadNormal(const ParseInfo&) { return CommandResult::error_not_implemented; }

}  // namespace zav::NCommands
