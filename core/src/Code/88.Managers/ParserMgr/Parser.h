// One running script.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "Code/00.Core/LineTrackVar.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"

namespace zav {

class Parser {
public:
    // The script line read last (1-based); 0 before the first.
    int32_t readlineno = 0;
    // The parser's index on the manager's stack; 0 is the main parser, -1 before the first push.
    int32_t parserIdx = -1;
    // Given by the manager; -1 until then.
    int32_t unique_id = -1;

    ParserState getParserState() const { return _ParserState; }
    // The only way other code changes the state. Refuses a wait on a parallel script, one wait
    // straight into another and any change after PARSE_SCRIPT_FIN; outside gameplay mode stops and
    // waits are accepted but not applied. True when the request was accepted.
    bool setParserState(ParserState state);

    // The script's TEMP_LOCAL variables, by exact name.
    using Vars = std::unordered_map<std::wstring, VNVar>;
    LineTrackVar<Vars> _script_vars;

    ParserState _ParserState = ParserState::FORBID_READ;
    ScriptType _script_type = ScriptType::MAIN_STACK_SCRIPT;
};

}  // namespace zav
