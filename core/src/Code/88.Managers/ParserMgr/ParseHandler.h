// The command record: one command of a script line, evaluated and split into tokens, as the command
// layer and every command handler receive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandResult.h"

namespace zav {

// Where a line comes from; the numbers are written into saves.
enum class ParseType : int32_t {
    normal = 0,      // read by a parser's line loop from its script
    non_script = 1,  // any other source: branch bodies, scene objects, events, temporaries
};

struct ParseInfo {
    // The command as its handler sees it: the tokens joined with single spaces.
    std::wstring line;
    // The same command with only its double-brace expressions evaluated.
    std::wstring line_non_parsed;
    // The command word first.
    std::vector<std::wstring> tokens;
    ParseType parse_type = ParseType::normal;
    // The parser on whose behalf the command runs; -1 for none.
    int32_t source_parser_unique_id = -1;
    bool is_skippable_line = false;
    // What the command before this one answered.
    CommandResult previous_result = CommandResult::success;
};

}  // namespace zav
