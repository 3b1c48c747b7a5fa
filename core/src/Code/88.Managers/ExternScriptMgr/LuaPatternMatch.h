// Lua's string patterns (find, match, gmatch, gsub) matched under a step budget. The library's own
// matcher backtracks without end on patterns such as ".-.-.-…b" and runs no hook, so no run-time
// bound could stop it; this one counts each step (every byte scanned, in the text, the pattern's sets
// and the replacement) and refuses the call past the budget.
#pragma once

#include <cstddef>

struct lua_State;

namespace zav {

class LuaPatternMatch {
public:
    static constexpr int kMaxCaptures = 32;
    // Nested matching calls (captures, repetitions), as the library bounds them: the call nested
    // deeper than this is refused.
    static constexpr int kMaxDepth = 200;
    // Steps between two looks at the run's clock: a few tens of microseconds.
    static constexpr long kStepsPerCheck = 4096;

    // string.find, string.match, string.gmatch and string.gsub become the bounded ones.
    static void ReplaceStringFunctions(lua_State* L);

    // The state's pattern step budget applies. Errors are raised as Lua errors (a jump): the matcher
    // holds nothing that needs destroying.
    LuaPatternMatch(lua_State* L, const char* function, const char* source, std::size_t sourceLength,
                    const char* pattern, std::size_t patternLength);

    // Where the match of the pattern from p on, at s, ends; null when there is none. Captures of
    // an earlier attempt are dropped; the steps go on counting.
    const char* MatchAt(const char* s, const char* p);
    // The captures of the last match (the whole match for none, when whole); their count.
    int PushCaptures(const char* s, const char* e, bool whole);
    // Capture i of the last match; the whole match for 0 when the pattern has none.
    void PushCapture(int i, const char* s, const char* e);
    int CaptureCount() const { return _level; }

    // Counts steps of work about to be done (bytes to scan); past the budget the call is refused
    // first. Every kStepsPerCheck steps the run's deadline and a request to end the player are seen.
    void CountSteps(std::size_t count)
    {
        _untilCheck -= static_cast<long>(count);
        if (_untilCheck < 0)
            SettleSteps();
    }

    const char* SourceEnd() const { return _sourceEnd; }
    const char* PatternEnd() const { return _patternEnd; }

private:
    struct Capture {
        const char* start;
        std::ptrdiff_t length;
    };
    static constexpr std::ptrdiff_t kUnfinished = -1;
    static constexpr std::ptrdiff_t kPosition = -2;

    const char* Match(const char* s, const char* p);
    void SettleSteps();
    const char* ClassEnd(const char* p);
    bool SingleMatch(const char* s, const char* p, const char* classEnd);
    bool MatchBracketClass(int c, const char* p, const char* closing);
    const char* MaxExpand(const char* s, const char* p, const char* classEnd);
    const char* MinExpand(const char* s, const char* p, const char* classEnd);
    const char* StartCapture(const char* s, const char* p, std::ptrdiff_t what);
    const char* EndCapture(const char* s, const char* p);
    const char* MatchBalance(const char* s, const char* p);
    const char* MatchCapture(const char* s, int index);
    int CheckedCapture(int index) const;
    [[noreturn]] void Fail(const char* message) const;

    lua_State* _L;
    const char* _function;
    const char* _source;
    const char* _sourceEnd;
    const char* _patternEnd;
    long _steps;
    // The budget left as of the last settling; the steps granted then, and those of them still left.
    long _stepsLeft;
    long _window = 0;
    long _untilCheck = 0;
    int _depthLeft = kMaxDepth;
    int _level = 0;
    Capture _captures[kMaxCaptures];
};

}  // namespace zav
