// The stack of running script parsers; the bottom entry runs the game's main script. Once a frame
// every parser gets a turn, bottom to top, and the queued temporary lines run after them.
// Core thread only; no locks.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Code/88.Managers/ParserMgr/ParseInfo_temporary.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

class SysVars;

class CParserMgr : public CoreUtility::Singleton<CParserMgr> {
public:
    // Which queued temporaries a prune removes.
    enum class PruneMode : int32_t {
        finished = 0,  // those whose line has run to its end
        all = 1,
    };

    // (source id, unique id) of a parser leaving the stack, for the parser that waits for it.
    using RemovalRecord = std::pair<int32_t, int32_t>;

    CParserMgr() = default;
    // Puts the current screen-space stack entry back to its default and releases every parser.
    virtual ~CParserMgr();
    CParserMgr(const CParserMgr&) = delete;
    CParserMgr& operator=(const CParserMgr&) = delete;

    // Opens "Scripts/" + the initial script as the main parser (unique id 0) and makes it the base
    // of the root screen space. False when the stack was not empty or the script cannot be opened.
    bool Init(SysVars& sysVars, const std::wstring& initialScript);

    // ---- Lookups. The checked ones report their check and give null on an empty stack or a bad
    // index. The _Optional searches raise no check and hand out shared ownership.

    // The parser whose line runs; between frames the topmost parser.
    Parser* CurParser();
    // The parser parsing a line right now; null outside the per-frame walk.
    Parser* CurParser_Parsing_Optional();
    // As CurParser_Parsing_Optional, with the check "parser" when there is none.
    Parser* CurParser_Parsing();
    Parser* MainParser();
    // The base parser of the current screen space; CurParser when it has left the stack.
    Parser* BaseParser();
    // The topmost main-stack script; parallel scripts above it are passed over.
    Parser* TopMostParser();
    // Points both indices at the top of the stack and returns that parser.
    Parser* TopMostParserForRead();
    std::shared_ptr<Parser> GetParserAtIndex_Optional(int32_t index) const;
    Parser* GetParserAtIndex(int32_t index) const;
    // The first parser from the bottom with this unique id; empty for a negative id or none found.
    std::shared_ptr<Parser> GetParserWithUniqueId_Optional(int32_t uniqueId) const;
    Parser* GetParserWithUniqueIdOrCur(int32_t uniqueId);
    Parser* GetParserWithUniqueIdOrBase(int32_t uniqueId);
    // Exact comparison with each parser's current custom id, from the bottom.
    std::shared_ptr<Parser> GetParserWithCustomId_Optional(const std::wstring& customId) const;
    bool HasMainParser() const { return !_parserDeque.empty(); }
    const std::deque<std::shared_ptr<Parser>>& GetParsers() const { return _parserDeque; }
    int32_t getParserCount() const { return static_cast<int32_t>(_parserDeque.size()); }

    // Raw index values, for reports that must not raise a check.
    int32_t GetCurParserIndex() const { return _cur_parser_index; }
    std::optional<int32_t> GetCurParsingParserIndex() const { return _cur_parsing_parser_index; }
    // A script line runs from inside the manager (a parser's turn or a queued line): whatever
    // replaces the manager, such as a load, must wait until the line has returned.
    bool RunsLines() const { return _lines_running > 0; }
    int32_t GetBaseParserIndex() const { return _base_parser_index; }
    int32_t GetNextUniqueId() const { return _next_unique_id; }

    // ---- Index setters.
    void SetCurParserIndex(uint32_t idx);
    // Sets the current and the parsing index; in gameplay mode only while a parse is running.
    void SetParserIndex(int32_t idx);
    void UpdateBaseParserIndex();
    void SetParsersSuspended(int32_t suspended) { _parsers_suspended = suspended; }
    int32_t GetParsersSuspended() const { return _parsers_suspended; }

    // ---- Line counters: lines read since the running parser's turn began or it last stopped or
    // began to wait; the limit catches scripts that never wait. Plain field updates.
    void CountReadLine() { ++_lines_since_wait; }
    bool ReadLineLimitReached() const { return _lines_since_wait >= GetReadLineLimit(); }
    static int32_t GetReadLineLimit() { return 5000; }
    void ResetReadLinesSinceWait()
    {
        _lines_since_wait = 0;
        _line_limit_reported = false;
    }
    // The line loop logs the limit once per count.
    bool IsLineLimitReported() const { return _line_limit_reported; }
    void SetLineLimitReported() { _line_limit_reported = true; }

    // The stack, top first, with the line being parsed. Raises no check, so failed-check reports can
    // carry it at any time, also on an empty stack.
    std::wstring DumpStack() const;
    // False (with a warning) when a parser with this id runs or the id matches a prevented pattern.
    bool CheckScriptLoadAllowed(const std::wstring& scriptId) const;
    // True (with the warning) when the path, normalised, begins with a prevented pattern.
    bool IsScriptPathPrevented(const std::wstring& path) const;

    // ---- Per frame, push and pop.
    // Removes finished parsers, then gives every parser its turn and runs the temporaries.
    void Continue(double frameTimeMs);
    void RemoveFinishedParsers();
    void RecomputeNextIds();
    // Current index = top, no parsing index, base parser index recomputed.
    void ResetParserIndexToTop();
    // Appends at the top and hands out a unique id when the parser has none. False when refused.
    bool PushParser(std::shared_ptr<Parser> parser);
    // Removes the top parser; changes no index.
    bool PopParser();
    // Editing hosts only: drops every parser but the main one.
    bool pop_to_MainParser();
    // Marks every parser above the base parser of the named screen space finished and closes the
    // screen spaces above it. True when that base parser was found.
    bool pop_all_parsers_above_screenspace(const std::wstring& screenspace_name);
    void ResetAfterPop();
    // Releases the parsers that waited for the removed ones.
    void NotifySourceParsers(const std::vector<RemovalRecord>& records);

    // ---- Temporaries.
    // Runs the line for its source parser; queues what must go on later. The queued id, or empty
    // when the line ran to its end, was refused or dropped.
    std::optional<int32_t> PushParseInfo_temporary(ParseInfo_temporary info, bool run_now);
    // Runs the line once for its source parser; false when that parser does not exist.
    bool RunParseInfo_temporary(ParseInfo_temporary& info);
    void Continue_temporary();
    void PruneTemporaries(PruneMode mode);
    bool Exists_ParseInfo_temporary(int32_t id) const;
    const std::deque<ParseInfo_temporary>& GetTemporaries() const { return _parse_info_temporaries; }
    // The id the next queued temporary gets.
    int32_t GetNextTemporaryId() const { return _next_temporary_id; }
    // Empties the queue of temporaries outright, releasing what they held (see DropTemporariesWhere).
    void DropTemporaries();

    // ---- The unique-script lock: the base script of the current screen space runs alone; no line
    // given by another script or by no script (a key trigger, an object's end) runs or is queued
    // while it is held. Taken only by that base parser; drops the parsers above it and every queued
    // temporary but the holder's own unfinished ones.
    // False (and no lock) when refused or when the parsers above could not be dropped.
    bool unique_script_lock(int32_t uniqueId);
    // False, with a failed check, when nobody holds the lock.
    bool unique_script_unlock();
    std::optional<int32_t> unique_script_locked() const { return _unique_script_locked; }

    // ---- Save slots.
    // Appends "CParserMgr" (parsers, queued temporaries, the lock) to the slot document. False when
    // a parser could not be written whole.
    bool SaveToData(pugi::xml_node doc);
    // Replaces the stack and the queue by those of the slot document. False when the slot cannot be
    // restored.
    bool InitFromData(const pugi::xml_node& doc);

private:
    // Counts a run of lines for RunsLines while it lasts.
    struct LinesRunning {
        explicit LinesRunning(int32_t& count) : count(count) { ++count; }
        ~LinesRunning() { --count; }
        LinesRunning(const LinesRunning&) = delete;
        LinesRunning& operator=(const LinesRunning&) = delete;
        int32_t& count;
    };
    std::shared_ptr<Parser> MakeRemovalRecordAndErase(size_t index, std::vector<RemovalRecord>& records);
    // The parser at _cur_parser_index without any check; null when off the stack.
    Parser* CurParserNoCheck() const;

    // The one way queued temporaries leave the queue: each entry the predicate picks is removed,
    // its id leaves its source parser's waiting_for_temp_parse_ids, and a suspending entry ends the
    // suspension. The rest keep their order. Returns how many were removed.
    template <typename Pred>
    size_t DropTemporariesWhere(Pred drop);
    // Whether the temporary may run or stay queued while the unique-script lock is as it is now:
    // always without the lock; under it only when its given source is the holder (a line that no
    // script gave is nobody's own, even though the base parser, the holder, stands in for it).
    bool TemporaryAllowedByLock(const ParseInfo_temporary& temporary) const;
    // PushParser without the load check: a restored stack may hold one custom id twice or a script
    // prevented since the save.
    bool PushParser_restore(std::shared_ptr<Parser> parser);

    std::deque<std::shared_ptr<Parser>> _parserDeque;
    std::deque<ParseInfo_temporary> _parse_info_temporaries;
    // Working list while the temporaries are walked; empty at all other times.
    std::deque<ParseInfo_temporary> _parse_info_temporaries_temp;
    std::shared_ptr<Parser> _main_parser;
    int32_t _lines_since_wait = 0;
    int32_t _cur_parser_index = 0;
    // Set only during the per-frame walk and while a new script is read at once.
    std::optional<int32_t> _cur_parsing_parser_index;
    int32_t _lines_running = 0;
    int32_t _base_parser_index = 0;
    int32_t _next_unique_id = 1;
    int32_t _next_temporary_id = 0;
    // 0 or 1: while 1 the walk over the parsers is skipped.
    int32_t _parsers_suspended = 0;
    bool _line_limit_reported = false;
    std::optional<int32_t> _unique_script_locked;
};

}  // namespace zav
