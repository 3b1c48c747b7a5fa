// The shared bodies of the script-flow commands: starting a script (script, parallel_script and the
// message-box dialog) and jumping (jump, finaljump).
#pragma once

#include <cstdint>

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"

namespace zav::NCommands {

// What starting a script gave, and the started parser's unique id (-1 when none started).
struct ScriptStart {
    CommandResult result = CommandResult::success;
    int32_t uniqueId = -1;
};

// Starts the script the line's tokens name as a parser of the given type.
ScriptStart Handle_script(const ParseInfo& info, ScriptType type);

// The body of jump (finaljump false) and finaljump (true).
CommandResult HandleJump(const ParseInfo& info, bool finaljump);

}  // namespace zav::NCommands
