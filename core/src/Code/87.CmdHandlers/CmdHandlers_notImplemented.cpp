// Handlers of the rows still marked stub: the line runs through and its author sees which command
// is missing ("Command: {} is not_implemented."). Plain definitions, so a row flipped to built
// without its handler fails to link instead of silently keeping the stub.
#include "Code/87.CmdHandlers/CmdHandlers.h"

namespace zav::NCommands {

#define ZAV_COMMAND_HANDLER_stub(member) \
    CommandResult Execute_##member(const ParseInfo&) { return CommandResult::error_not_implemented; }
#define ZAV_COMMAND_HANDLER_built(member)
#define ZAV_COMMAND(member, name, min, max, suffix, symbol, mark) ZAV_COMMAND_HANDLER_##mark(member)
#include "Code/88.Managers/CommandMgr/CommandTable.def"
#undef ZAV_COMMAND
#undef ZAV_COMMAND_HANDLER_built
#undef ZAV_COMMAND_HANDLER_stub

}  // namespace zav::NCommands
