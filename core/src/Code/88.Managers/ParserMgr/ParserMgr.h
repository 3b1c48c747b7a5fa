// The stack of running script parsers; the bottom entry runs the game's main script.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "Code/88.Managers/ParserMgr/Parser.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

class CParserMgr : public CoreUtility::Singleton<CParserMgr> {
public:
    virtual ~CParserMgr() = default;

    // The bottom parser; null (after a failed check) while the stack is empty.
    Parser* MainParser();
    // The parser whose line runs; null (after a failed check) when the index is off the stack.
    Parser* CurParser();
    const std::deque<std::shared_ptr<Parser>>& GetParsers() const { return _parserDeque; }
    // The first parser from the bottom with this unique id; empty for a negative id or none found.
    std::shared_ptr<Parser> GetParserWithUniqueId_Optional(int32_t uniqueId) const;
    // The current script position, for error reports.
    std::wstring DumpStack() const;

    // Lines read since the running parser's turn began or it last stopped or began to wait; the
    // limit catches scripts that never wait.
    void CountReadLine() { ++_lines_since_wait; }
    bool ReadLineLimitReached() const { return _lines_since_wait >= GetReadLineLimit(); }
    static int32_t GetReadLineLimit() { return 5000; }
    void ResetReadLinesSinceWait()
    {
        _lines_since_wait = 0;
        _line_limit_reported = false;
    }

private:
    std::deque<std::shared_ptr<Parser>> _parserDeque;
    std::shared_ptr<Parser> _main_parser;
    int32_t _cur_parser_index = 0;
    int32_t _lines_since_wait = 0;
    // The line loop reports the limit once per count.
    bool _line_limit_reported = false;
};

}  // namespace zav
