// Command lines run outside the script reader for a source parser: run at once when that is safe,
// otherwise queued and continued once per frame until they have run to their end. Also the
// unique-script lock, under which the base script of the current screen space runs alone.
#include <algorithm>
#include <utility>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/LocationLock.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

bool Matches(const std::shared_ptr<NCommand>& command, const std::vector<std::wstring>& tokens)
{
    return command && command->checkCommandMatch(tokens);
}

bool GameplayMode() { return CoreHelper::CoreVars().gameplaymode.load(); }

}  // namespace

template <typename Pred>
size_t CParserMgr::DropTemporariesWhere(Pred drop)
{
    size_t removed = 0;
    std::deque<ParseInfo_temporary> kept;
    for (ParseInfo_temporary& temporary : _parse_info_temporaries) {
        if (!drop(temporary)) {
            kept.push_back(std::move(temporary));
            continue;
        }
        // A dropped temporary never finishes: whatever waited for it must not wait on.
        if (temporary.suspend_parsers_until_started)
            _parsers_suspended = 0;
        if (const std::shared_ptr<Parser> source = GetParserWithUniqueId_Optional(temporary.source_parser_unique_id))
            source->waiting_for_temp_parse_ids.erase(temporary.unique_id);
        ++removed;
    }
    _parse_info_temporaries = std::move(kept);
    return removed;
}

bool CParserMgr::TemporaryAllowedByLock(const ParseInfo_temporary& temporary) const
{
    // The lock holder's own lines (its condition branches among them) run as if there were no lock.
    return !_unique_script_locked ||
           (!temporary.source_substituted && *_unique_script_locked == temporary.source_parser_unique_id);
}

std::optional<int32_t> CParserMgr::PushParseInfo_temporary(ParseInfo_temporary info, bool run_now)
{
    if (info.line.empty())
        return std::nullopt;
    info.parse_type = ParseType::non_script;
    if (!info.continue_parsing_command_index)
        info.continue_parsing_command_index = 0;

    // A negative source, or one that has left the stack, stands for the base parser of the current
    // screen space. Only a source found as given counts as existing for a blocking line. The lock
    // looks at the source as given: a line that no script gave is not the holder's.
    const Parser* base = _parserDeque.empty() ? nullptr : BaseParser();
    const bool givenNegative = info.source_parser_unique_id < 0;
    if (givenNegative && base)
        info.source_parser_unique_id = base->unique_id;
    const std::shared_ptr<Parser> source_parser = GetParserWithUniqueId_Optional(info.source_parser_unique_id);
    if (!source_parser && base)
        info.source_parser_unique_id = base->unique_id;
    info.source_substituted = givenNegative || !source_parser;

    if (!TemporaryAllowedByLock(info))
        return std::nullopt;

    const bool parsingNow =
        _cur_parsing_parser_index && *_cur_parsing_parser_index >= 0
        && static_cast<size_t>(*_cur_parsing_parser_index) < _parserDeque.size();
    const bool queueWithoutRunning =
        GameplayMode() && !run_now
        && ((CTimeMgr::Exists() && CTimeMgr::GetInstance().IsFrameWorkDue()) || !parsingNow || !LocationLock::IsFree());
    if (!queueWithoutRunning) {
        RunParseInfo_temporary(info);
        if (!info.continue_parsing_command_index)
            return std::nullopt;
    }

    // Saves never hold their script, and are not saved themselves; breakpoints and error boxes
    // always hold it.
    const std::vector<std::wstring> tokens = ParseHandler::Line2ZavTokens(info.line);
    if (CCommandMgr::Exists()) {
        CommandList& commands = CCommandMgr::GetInstance().Commands();
        if (Matches(commands.save, tokens) || Matches(commands.quickSave, tokens)) {
            info.block_source_parser_until_finished = false;
            info.exclude_from_save = true;
        } else if (Matches(commands.breakpoint, tokens) || Matches(commands.SystemError, tokens)) {
            info.block_source_parser_until_finished = true;
        }
    }

    // Refused before anything changes: a blocking line nobody could wait for would otherwise leave
    // a suspension that nothing ends and an id used up.
    if (info.block_source_parser_until_finished && !source_parser) {
        CHECK(source_parser);
        return std::nullopt;
    }

    if (info.suspend_parsers_until_started)
        _parsers_suspended = 1;
    info.unique_id = _next_temporary_id++;
    if (info.block_source_parser_until_finished)
        source_parser->waiting_for_temp_parse_ids.insert(info.unique_id);
    const int32_t id = info.unique_id;
    _parse_info_temporaries.push_back(std::move(info));
    return id;
}

bool CParserMgr::RunParseInfo_temporary(ParseInfo_temporary& info)
{
    const std::shared_ptr<Parser> source = GetParserWithUniqueId_Optional(info.source_parser_unique_id);
    if (!source)
        return false;
    // While the line runs its source parser is the current one: its variables and waits are the line's.
    const LinesRunning running(_lines_running);
    const int32_t previousIndex = _cur_parser_index;
    // A line run inside another's command: the outer line's messages name the outer line again.
    const std::wstring outerLine = ParseHandler::cur_parse_line;
    const std::wstring outerSource = ParseHandler::cur_parse_source;
    const std::wstring outerMadeAt = ParseHandler::cur_parse_made_at;
    _cur_parser_index = source->parserIdx;
    ParseHandler::ParseCmdLine(source->unique_id, static_cast<ParseHandler::ParseInfo&>(info));
    _cur_parser_index = previousIndex;
    ParseHandler::cur_parse_line = outerLine;
    ParseHandler::cur_parse_source = outerSource;
    ParseHandler::cur_parse_made_at = outerMadeAt;
    return true;
}

void CParserMgr::Continue_temporary()
{
    if (_parse_info_temporaries.empty())
        return;
    if (_parse_info_temporaries_temp.size() != 0) {
        CHECK(_parse_info_temporaries_temp.size() == 0);
        return;
    }

    // Lines pushed while the walk runs land in the emptied queue and wait for the next frame.
    _parse_info_temporaries_temp = std::move(_parse_info_temporaries);
    _parse_info_temporaries.clear();
    const size_t n = _parse_info_temporaries_temp.size();

    bool lockTaken = false;
    for (size_t i = 0; i < n && i < _parse_info_temporaries_temp.size(); ++i) {
        ParseInfo_temporary& temporary = _parse_info_temporaries_temp[i];
        if (_parsers_suspended != 0 && !temporary.suspend_parsers_until_started)
            continue;
        if (!TemporaryAllowedByLock(temporary))
            continue;
        // A finished line stays queued until the next prune; it does not run twice.
        if (!temporary.continue_parsing_command_index)
            continue;
        const bool lockedBefore = _unique_script_locked.has_value();
        // The line that takes the lock ends the walk: nothing else may run once one script runs alone.
        if (RunParseInfo_temporary(temporary) && !lockedBefore && _unique_script_locked) {
            lockTaken = true;
            break;
        }
    }

    if (_parse_info_temporaries_temp.size() != n) {
        CHECK(_parse_info_temporaries_temp.size() == n);
        return;
    }

    std::deque<ParseInfo_temporary> pushedDuringWalk = std::move(_parse_info_temporaries);
    _parse_info_temporaries = std::move(_parse_info_temporaries_temp);
    _parse_info_temporaries_temp.clear();
    for (ParseInfo_temporary& temporary : pushedDuringWalk)
        _parse_info_temporaries.push_back(std::move(temporary));

    if (lockTaken)
        PruneTemporaries(PruneMode::all);
}

void CParserMgr::PruneTemporaries(PruneMode mode)
{
    if (!GameplayMode()) {
        DropTemporaries();
        return;
    }
    DropTemporariesWhere([this, mode](const ParseInfo_temporary& temporary) {
        const bool finished = !temporary.continue_parsing_command_index;
        if (finished || mode == PruneMode::finished)
            return finished;
        // Taking the lock keeps the holder's own unfinished lines: they still belong to the one
        // script that runs. Lines that no script gave go, though the holder stood in for them.
        return !(_unique_script_locked && TemporaryAllowedByLock(temporary));
    });
}

bool CParserMgr::Exists_ParseInfo_temporary(int32_t id) const
{
    return std::any_of(_parse_info_temporaries.begin(), _parse_info_temporaries.end(),
                       [id](const ParseInfo_temporary& temporary) { return temporary.unique_id == id; });
}

void CParserMgr::DropTemporaries()
{
    DropTemporariesWhere([](const ParseInfo_temporary&) { return true; });
}

bool CParserMgr::unique_script_lock(int32_t uniqueId)
{
    std::shared_ptr<Screenspace> screenspace;
    if (CoreHelper::SysVars_Exists())
        screenspace = CoreHelper::SysVars().current_screenspace();
    if (!screenspace || screenspace->source_parser_unique_id != uniqueId) {
        ZAV_LOG_ERROR(L"unique_script_lock attempted for id: {}, but not screenspace base script", uniqueId);
        return false;
    }

    _unique_script_locked = uniqueId;
    // A lock whose scripts above could not be dropped would freeze every other script for nothing.
    if (!pop_all_parsers_above_screenspace(screenspace->getName())) {
        _unique_script_locked.reset();
        return false;
    }
    PruneTemporaries(PruneMode::all);
    _parsers_suspended = 0;
    return true;
}

bool CParserMgr::unique_script_unlock()
{
    if (!_unique_script_locked) {
        CHECK(_unique_script_locked);
        return false;
    }
    _unique_script_locked.reset();
    return true;
}

}  // namespace zav
