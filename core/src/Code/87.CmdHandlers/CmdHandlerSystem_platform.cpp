// Handlers of the platform commands: opening documents and ending the game.
#include "Code/87.CmdHandlers/CmdHandlers.h"

namespace zav::NCommands {

CommandResult Execute_open(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_endGame(const ParseInfo&) { return CommandResult::error_not_implemented; }

}  // namespace zav::NCommands
