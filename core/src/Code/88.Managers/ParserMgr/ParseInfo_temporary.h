// A command line run outside the script reader on behalf of a running script (a clicked button, a
// timer, an event, a key trigger ...), queued in the parser manager until it has run to its end.
#pragma once

#include <cstdint>

#include "Code/88.Managers/ParserMgr/ParseHandler.h"

namespace zav {

struct ParseInfo_temporary : ParseHandler::ParseInfo {
    // The parser the line runs for; negative stands for the base parser of the current screen space.
    int32_t source_parser_unique_id = -1;
    // Set at the push when the given source named no parser (it was negative, or has left the
    // stack): source_parser_unique_id then holds the base parser that stands in for it, and the line
    // is no script's own under the unique-script lock. Not saved: a restored line counts as its
    // saved source's.
    bool source_substituted = false;
    // Given when the line is queued; unique among the queued temporaries.
    int32_t unique_id = -1;
    // The source parser waits until this temporary is pruned.
    bool block_source_parser_until_finished = false;
    // A queued save line: saves leave it out.
    bool exclude_from_save = false;
};

}  // namespace zav
