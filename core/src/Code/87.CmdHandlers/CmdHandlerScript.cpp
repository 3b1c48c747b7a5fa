// Handlers of the script calls and the unique lock.
#include "Code/87.CmdHandlers/CmdHandlers.h"

namespace zav::NCommands {

CommandResult Execute_script(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_parallel_script(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_script_fin(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_script_fin_return_to_main(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_pauseLowerScripts(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_unique_script(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_unique_script_lock(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_scriptPrevent(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_scriptAllow(const ParseInfo&) { return CommandResult::error_not_implemented; }

CommandResult Execute_scriptAllowAll(const ParseInfo&) { return CommandResult::error_not_implemented; }

}  // namespace zav::NCommands
