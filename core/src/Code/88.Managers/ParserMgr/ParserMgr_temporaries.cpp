// Command lines run outside the script reader for a source parser. For now a temporary runs once,
// at once, and nothing is queued; the queue, its per-frame walk and pruning come later.
#include <algorithm>

#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"

namespace zav {

std::optional<int32_t> CParserMgr::PushParseInfo_temporary(ParseInfo_temporary info, bool /*run_now*/)
{
    if (info.line.empty() || _unique_script_locked)
        return std::nullopt;
    info.parse_type = ParseType::non_script;
    if (!info.continue_parsing_command_index)
        info.continue_parsing_command_index = 0;
    // A negative source stands for the base parser of the current screen space.
    if (info.source_parser_unique_id < 0 || !GetParserWithUniqueId_Optional(info.source_parser_unique_id))
        if (const Parser* base = BaseParser())
            info.source_parser_unique_id = base->unique_id;
    RunParseInfo_temporary(info);
    return std::nullopt;
}

bool CParserMgr::RunParseInfo_temporary(ParseInfo_temporary& info)
{
    const std::shared_ptr<Parser> source = GetParserWithUniqueId_Optional(info.source_parser_unique_id);
    if (!source)
        return false;
    // While the line runs its source parser is the current one: its variables and waits are the line's.
    const int32_t previousIndex = _cur_parser_index;
    _cur_parser_index = source->parserIdx;
    ParseHandler::ParseCmdLine(source->unique_id, static_cast<ParseHandler::ParseInfo&>(info));
    _cur_parser_index = previousIndex;
    return true;
}

void CParserMgr::Continue_temporary() {}

void CParserMgr::PruneTemporaries(PruneMode /*mode*/) {}

bool CParserMgr::Exists_ParseInfo_temporary(int32_t id) const
{
    return std::any_of(_parse_info_temporaries.begin(), _parse_info_temporaries.end(),
                       [id](const ParseInfo_temporary& temporary) { return temporary.unique_id == id; });
}

void CParserMgr::DropTemporaries() { _parse_info_temporaries.clear(); }

}  // namespace zav
