// The per-frame walk over the parser stack, and every operation that pushes or pops parsers.
#include <algorithm>
#include <limits>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

// Gives the parsers on the stack their turn each frame and holds the operations that push and
// remove them. A frame clears out finished parsers and temporaries, renews the id counters, walks
// the stack from the bottom and only then runs the queued lines. Positions in the deque shift when
// a parser is erased while unique ids stay put, so waits and floors are kept as ids and the index
// fields must be renewed after a removal. Removals collect records first and release the waiting
// source parsers once the erasing is done.
void CParserMgr::Continue(double frameTimeMs)
{
    // Covers the whole frame, queued lines included; its destructor lowers the count on the early
    // return too.
    const LinesRunning running(_lines_running);
    RemoveFinishedParsers();
    PruneTemporaries(PruneMode::finished);
    RecomputeNextIds();
    if (!_parserDeque.empty())
        UpdateBaseParserIndex();

    // Suspension and the unique-script lock hold across frames only while the game plays.
    if (!CoreHelper::CoreVars().gameplaymode.load()) {
        _parsers_suspended = 0;
        _unique_script_locked.reset();
    }

    if (_parserDeque.empty()) {
        CHECK(!_parserDeque.empty());
        return;
    }

    if (_parsers_suspended == 0) {
        int32_t floor = -1;
        if (CoreHelper::SysVars_Exists()) {
            auto& preventUnder = CoreHelper::SysVars().prevent_scripts_under_unique_id;
            // The floor is a unique id, not a position; a negative value means that no parser is
            // held back.
            floor = preventUnder.getCurVal();
            // The parser that paused the ones below it has gone: everything runs again.
            if (floor >= 0 && !GetParserWithUniqueId_Optional(floor)) {
                // Written back to the system variable, so later frames do not search for the
                // missing parser again.
                preventUnder.getCurValMod() = -1;
                floor = -1;
            }
        }

        // Fixed before the walk: a parser pushed during it waits for the next frame.
        const size_t count = _parserDeque.size();
        // With floor 3 and no lock held, a stack of ids 0, 2, 3, 5 skips 0 and 2, then runs 3 and
        // 5.
        bool reached = floor < 0;
        // The size is read again on each pass because a command may shrink the stack below the
        // count taken before the walk.
        for (size_t i = 0; i < count && i < _parserDeque.size(); ++i) {
            _cur_parser_index = static_cast<int32_t>(i);
            _cur_parsing_parser_index = _cur_parser_index;
            ResetReadLinesSinceWait();
            // Held for the turn: a command of this line may change the stack.
            const std::shared_ptr<Parser> parser = _parserDeque[i];
            if (!parser)
                continue;
            if (!reached && parser->unique_id != floor)
                continue;
            if (_unique_script_locked && *_unique_script_locked != parser->unique_id)
                continue;
            parser->Continue(frameTimeMs);
            reached = true;
        }
    }

    // Must come before the queued lines: with no parsing index, a line they push in gameplay mode
    // without run_now is queued instead of run at once.
    ResetParserIndexToTop();
    Continue_temporary();
}

void CParserMgr::ResetParserIndexToTop()
{
    // The cast comes before the subtraction, so an empty stack gives -1 rather than a wrapped
    // unsigned value.
    _cur_parser_index = static_cast<int32_t>(_parserDeque.size()) - 1;
    _cur_parsing_parser_index.reset();
    if (!_parserDeque.empty())
        UpdateBaseParserIndex();
}

// Needs an index inside the deque. Parsers above it slide down one place, but neither their
// parserIdx nor the manager's indices are corrected here; that is left to the caller. An empty
// slot or a parser without a source is erased without a record.
std::shared_ptr<Parser> CParserMgr::MakeRemovalRecordAndErase(size_t index, std::vector<RemovalRecord>& records)
{
    std::shared_ptr<Parser> parser = _parserDeque[index];
    if (parser && parser->source_script_id >= 0)
        records.emplace_back(parser->source_script_id, parser->unique_id);
    _parserDeque.erase(_parserDeque.begin() + static_cast<std::ptrdiff_t>(index));
    return parser;
}

void CParserMgr::RemoveFinishedParsers()
{
    if (_parserDeque.size() < 2)
        return;
    const Parser* current = CurParserNoCheck();
    // Remembered as an id because the erasing below moves positions.
    const int32_t currentId = current ? current->unique_id : -1;

    std::vector<RemovalRecord> records;
    size_t removed = 0;
    // The main parser at index 0 never leaves.
    for (size_t i = 1; i < _parserDeque.size();) {
        // Empty slots are removed like finished parsers. After an erase i stays put, since the
        // next entry has moved into its place.
        if (_parserDeque[i] && !_parserDeque[i]->IsFinished()) {
            ++i;
            continue;
        }
        MakeRemovalRecordAndErase(i, records);
        ++removed;
    }
    // Runs after the loop, so a source that finished in the same pass is no longer found and is
    // passed over.
    NotifySourceParsers(records);
    if (removed == 0)
        return;

    // Falls back to the main parser when the current one was removed. With ids 0, 4, 7 and 7
    // current, removing 4 moves the current index from 2 to 1.
    _cur_parser_index = 0;
    bool currentFound = false;
    for (size_t i = 0; i < _parserDeque.size(); ++i) {
        if (!_parserDeque[i])
            continue;
        _parserDeque[i]->parserIdx = static_cast<int32_t>(i);
        if (!currentFound && currentId >= 0 && _parserDeque[i]->unique_id == currentId) {
            _cur_parser_index = static_cast<int32_t>(i);
            currentFound = true;
        }
    }
    _cur_parsing_parser_index = _cur_parser_index;
    if (_parserDeque.size() == 1)
        _next_unique_id = 1;
}

// Ids are reused, but gaps are not filled: 0, 2, 5 gives 6, and once 5 has left the next is 3. A
// wait on a removed id must therefore be released, or it could later match a newer parser. Empty
// lists start again at 0.
void CParserMgr::RecomputeNextIds()
{
    int32_t largest = -1;
    for (const auto& parser : _parserDeque)
        if (parser)
            largest = std::max(largest, parser->unique_id);
    _next_unique_id = largest + 1;

    int32_t largestTemporary = -1;
    for (const ParseInfo_temporary& temporary : _parse_info_temporaries)
        largestTemporary = std::max(largestTemporary, temporary.unique_id);
    _next_temporary_id = largestTemporary + 1;
}

void CParserMgr::NotifySourceParsers(const std::vector<RemovalRecord>& records)
{
    // The first value is the parser that waits, the second the id it waits for.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (const std::shared_ptr<Parser> source = GetParserWithUniqueId_Optional(it->first))
            source->waiting_for_branch_script_ids.erase(it->second);
}

bool CParserMgr::PushParser(std::shared_ptr<Parser> parser)
{
    if (!parser) {
        ZAV_LOG_ERROR(L"attempting to push null parser");
        return false;
    }
    // Refusal happens before anything is touched, so the stack and the id counter stay as they
    // were.
    if (!CheckScriptLoadAllowed(parser->getCustomId()))
        return false;
    return PushParser_restore(std::move(parser));
}

bool CParserMgr::PushParser_restore(std::shared_ptr<Parser> parser)
{
    if (!parser) {
        ZAV_LOG_ERROR(L"attempting to push null parser");
        return false;
    }
    // Read before the push, since the stack is no longer empty when the screen space is marked at
    // the end.
    const bool ontoEmptyStack = _parserDeque.empty();
    size_t screenspaceCount = 0;
    if (CoreHelper::SysVars_Exists())
        screenspaceCount = CoreHelper::SysVars().screenSpaceStack.getCurVal().size();
    if (ontoEmptyStack) {
        if (screenspaceCount != 1)
            ZAV_LOG_ERROR(L"attempting to push parser despite invalid screenspace stack state");
        _main_parser = parser;
        // Gives the main parser id 0 unless it brings its own; the increment below then leaves 1
        // for the next one.
        _next_unique_id = 0;
    } else if (_next_unique_id == std::numeric_limits<int32_t>::max()) {
        ZAV_LOG_ERROR(L"we have reached the maximum possible parsers. ");
        return false;
    }

    // The size before the push is the index the parser is about to get.
    parser->parserIdx = static_cast<int32_t>(_parserDeque.size());
    _parserDeque.push_back(parser);
    // A parser that already has an id, such as a restored one, keeps it and the counter does not
    // move; InitFromData recomputes the counter after its pushes.
    if (parser->unique_id < 0)
        parser->unique_id = _next_unique_id++;

    // The main parser is the base of the root screen space. With no screen space at all there is
    // nothing to mark; the error above already said so.
    if (ontoEmptyStack && screenspaceCount > 0)
        if (const std::shared_ptr<Screenspace> current = CoreHelper::SysVars().current_screenspace())
            current->source_parser_unique_id = parser->unique_id;
    return true;
}

bool CParserMgr::PopParser()
{
    if (_parserDeque.size() < 2) {
        CHECK(_parserDeque.size() >= 2);
        return false;
    }
    // Popping the base would leave the current screen space without its parser. The test relies on
    // an up-to-date base index.
    if (static_cast<int32_t>(_parserDeque.size()) - 1 == _base_parser_index) {
        const std::wstring name =
            CoreHelper::SysVars_Exists() ? CoreHelper::SysVars().GetCurrentScreenspaceName() : std::wstring();
        ZAV_LOG_ERROR(L"attempting to pop parser that is the base of the current screenspace: '{}'. likely FATAL ERROR",
                      name);
        return false;
    }
    std::vector<RemovalRecord> records;
    MakeRemovalRecordAndErase(_parserDeque.size() - 1, records);
    NotifySourceParsers(records);
    return true;
}

bool CParserMgr::pop_to_MainParser()
{
    if (CoreHelper::CoreVars().gameplaymode.load()) {
        CHECK(!zav::CoreHelper::CoreVars().gameplaymode);
        return false;
    }
    if (_parserDeque.size() >= 2) {
        std::vector<RemovalRecord> records;
        // Erasing at 1 until one entry is left keeps the main parser at 0, so its index needs no
        // correction.
        while (_parserDeque.size() > 1)
            MakeRemovalRecordAndErase(1, records);
        NotifySourceParsers(records);
    }
    _cur_parser_index = 0;
    // An empty parsing index stays empty, so no parse appears to be running.
    if (_cur_parsing_parser_index)
        _cur_parsing_parser_index = 0;
    ResetAfterPop();
    return true;
}

bool CParserMgr::pop_all_parsers_above_screenspace(const std::wstring& screenspace_name)
{
    if (screenspace_name.empty()) {
        CHECK(!screenspace_name.empty());
        return false;
    }
    int32_t floor_parser_unique_id = -1;
    if (CoreHelper::SysVars_Exists()) {
        SysVars::ScreenspaceStack& stack = CoreHelper::SysVars().screenSpaceStack.getCurValMod();
        // The topmost screen space of that name decides.
        for (const auto& screenspace : stack)
            if (screenspace && screenspace->getName() == screenspace_name)
                floor_parser_unique_id = screenspace->source_parser_unique_id;
        // Entries are closed only once a base id is known, so an unknown name leaves the screen
        // spaces alone. The bottom entry is never popped.
        if (floor_parser_unique_id >= 0)
            while (stack.size() >= 2 && (!stack.back() || stack.back()->getName() != screenspace_name))
                stack.pop_back();
    }
    if (floor_parser_unique_id < 0) {
        CHECK(floor_parser_unique_id >= 0);
        return false;
    }

    // Marked only: the next frame's Continue removes them and releases the parsers they held.
    bool passedFloor = false;
    // With ids 0, 2, 5, 6 and floor 2, parsers 5 and 6 are marked while 0 and 2 go on.
    for (const auto& parser : _parserDeque) {
        if (!parser)
            continue;
        if (passedFloor)
            parser->setParserState(ParserState::PARSE_SCRIPT_FIN);
        else if (parser->unique_id == floor_parser_unique_id)
            passedFloor = true;
    }
    if (!passedFloor) {
        ZAV_LOG_ERROR(L"floor_parser_unique_id: {} not found. invalid state.", floor_parser_unique_id);
        ResetAfterPop();
        return false;
    }
    ResetAfterPop();
    return true;
}

void CParserMgr::ResetAfterPop()
{
    if (CoreHelper::SysVars_Exists()) {
        const SysVars::ScreenspaceStack& stack = CoreHelper::SysVars().screenSpaceStack.getCurVal();
        // Searches from the top for a screen space whose base parser is still usable; if there is
        // none, the base index keeps its value.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (!*it)
                continue;
            const std::shared_ptr<Parser> base = GetParserWithUniqueId_Optional((*it)->source_parser_unique_id);
            // Parsers marked by pop_all_parsers_above_screenspace are still on the stack here, so
            // being found is not enough.
            if (base && base->getParserState() != ParserState::PARSE_SCRIPT_FIN) {
                _base_parser_index = base->parserIdx;
                break;
            }
        }
    }
    DropTemporaries();
    if (CoreMgr::Exists())
        CoreMgr::GetInstance().ClearEventFunctions({});
}

}  // namespace zav
