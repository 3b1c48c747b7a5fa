// Every Lua run ends: no script code catches the stop of a run past its time (pcall, xpcall and
// its handler, coroutines, nested runs, an error's __tostring), os.exit stops it the same way, the
// string pattern functions count their steps, and the library loops that run in C (string.rep, the
// table functions) are refused past what memory holds or stopped at the deadline. What they match
// is still Lua's patterns.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Code/89.Misc/Helper.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using namespace std::chrono_literals;

CExternScriptMgr& BoundedLua() { return CExternScriptMgr::GetInstance(); }

constexpr std::chrono::milliseconds kBound = 50ms;
constexpr const char* kStopped = "lua run stopped: longer than 0.05 s";
// Enough for every pattern that does not backtrack on the rows' texts, and a few milliseconds.
constexpr long kPatternSteps = 100'000;
constexpr long kDefaultSteps = CExternScriptMgr::kDefaultPatternSteps;
constexpr const char* kTooManySteps = "the pattern takes more than";
// A run that goes on after the call logs this.
constexpr const char* kWentOn = "went on";
// Each element read through it walks a thousand metatables in C: a loop over it runs for seconds.
#define LUA_CHAIN L"local chain = {} for i = 1, 1000 do chain = setmetatable({}, {__index = chain}) end "
#define LUA_LONG L"setmetatable({}, {__len = function() return 2^40 end}) "

// Each payload that would run after the stop logs "PAYLOAD", written split so that the quoted
// source never holds it.
TEST(ExternScriptMgrBounds, EachEscapeFromTheRunTimeEndsWithinItsBoundAndTheNextLineRuns)
{
    const struct {
        const char* name;
        const wchar_t* text;
        const char* logged;
        // Nested runs (zeCmd of a Lua line) happen outside play mode.
        bool editor = false;
        // The run's time; the pattern rows get long enough that their steps are what stops them.
        std::chrono::milliseconds runTime = kBound;
        long patternSteps = kPatternSteps;
    } rows[] = {
        {"pcall loop", L"while true do pcall(function() while true do end end) end", kStopped},
        {"pcall of error", L"while true do pcall(error, 'again') end", kStopped},
        {"coroutine.resume", L"while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
         kStopped},
        {"coroutine.wrap",
         L"coroutine.wrap(function() while true do pcall(function() while true do end end) end end)()",
         kStopped},
        {"pcall in a coroutine",
         L"local co = coroutine.create(function() while true do pcall(coroutine.yield) end end) "
         L"while true do coroutine.resume(co) end",
         kStopped},
        {"load reader", L"while true do load(function() while true do end end) end", kStopped},
        {"nested zeCmd",
         L"while true do pcall(zeCmd, 'lua while true do pcall(function() while true do end end) end') end",
         kStopped, true},
        {"__tostring",
         L"error(setmetatable({}, {__tostring = function() while true do pcall(function() while true do end end) end "
         L"end}))",
         kStopped},
        {"xpcall handler", L"xpcall(error, function() while true do end end)", kStopped},
        {"xpcall loop and handler",
         L"while true do xpcall(function() while true do end end, function() while true do end end) end", kStopped},
        {"xpcall handler catching", L"while true do xpcall(function() while true do end end, pcall) end", kStopped},
        {"string.find", L"string.find(string.rep('a', 60), string.rep('.-', 30) .. 'b')",
         "string.find: the pattern takes more than", false, 10s},
        {"string.match", L"pcall(string.match, string.rep('a', 60), string.rep('a*', 30) .. 'b') zeLog('went on')",
         "went on", false, 10s},
        {"string.gmatch", L"for m in string.gmatch(string.rep('a', 60), string.rep('.-', 30) .. 'b') do end",
         "string.gmatch: the pattern takes more than", false, 10s},
        {"string.gsub", L"string.gsub(string.rep('a', 60), string.rep('(.-)', 20) .. 'b', '')",
         "string.gsub: the pattern takes more than", false, 10s},
        {"patterns in a loop",
         L"while true do pcall(string.find, string.rep('a', 60), string.rep('.-', 30) .. 'b') end",
         kStopped},
        // With no step budget to speak of, one call that backtracks is stopped at the deadline.
        {"one long pattern call", L"string.find(string.rep('a', 60), string.rep('.-', 30) .. 'b')", kStopped, false,
         kBound, 1'000'000'000'000'000},
        // Each pattern row here took minutes or for ever when the budget counted calls, not bytes.
        {"%b() over a million (", L"string.find(string.rep('(', 10^6), '%b()')", kTooManySteps, false, 10s},
        {"a set of 50 M characters", L"string.find('abc', '[' .. string.rep('a', 50 * 10^6) .. ']')", kTooManySteps,
         false, 10s},
        {"%f with a set of 50 M characters", L"string.find('abc', '%f[' .. string.rep('a', 50 * 10^6) .. ']')",
         kTooManySteps, false, 10s},
        {"back-references", L"string.find(string.rep('a', 99999) .. 'b', '(.*)%1b')", kTooManySteps, false, 10s,
         kDefaultSteps},
        {"gsub's replacement text", L"string.gsub(string.rep('a', 10^5), '', string.rep('%0', 10^5))", kTooManySteps,
         false, 10s, kDefaultSteps},
        // A plain find takes time linear in the text, whatever the needle: it is answered.
        {"plain find of a 2 MB needle in 4 MB",
         L"local text, needle = string.rep('a', 4 * 2^20), string.rep('a', 2 * 2^20 - 1) .. 'b' "
         L"assert(string.find(text, needle, 1, true) == nil and string.find(text, needle) == nil) "
         L"assert(string.find(text .. needle, needle, 1, true) == 4 * 2^20 + 1) zeLog('went on')",
         kWentOn, false, 10s, kDefaultSteps},
        {"string.rep of nothing",
         L"assert(string.rep('', 10^12) == '' and string.rep('', 10^12, '') == '') "
         L"assert(string.rep('ab', 3, ', ') == 'ab, ab, ab' and string.rep('x', 0) == '') zeLog('went on')",
         kWentOn},
        {"string.rep of separators", L"string.rep('', 10^12, ',')", "resulting string too large"},
        {"table.move", L"table.move({}, 1, 10^12, 1)",
         "table.move: a range from 1 to 1000000000000 is more than Lua's memory holds; refused"},
        {"table.insert with __len", L"table.insert(" LUA_LONG L", 1, 'x')",
         "table.insert: a range from 1 to 1099511627777 is more than Lua's memory holds; refused"},
        {"table.remove with __len", L"table.remove(" LUA_LONG L", 1)",
         "table.remove: a range from 1 to 1099511627776 is more than Lua's memory holds; refused"},
        {"table.concat with __len", L"table.concat(" LUA_LONG L")",
         "table.concat: a range from 1 to 1099511627776 is more than Lua's memory holds; refused"},
        {"table.insert and remove at the end of __len",
         L"local t = " LUA_LONG L"table.insert(t, 'x') assert(rawget(t, 2^40 + 1) == 'x') "
         L"assert(table.remove(t) == nil and table.remove(t, 2^40 + 1) == 'x') zeLog('went on')",
         kWentOn},
        {"table.move through metatables", LUA_CHAIN L"table.move(chain, 1, 10^6, 1, {})", kStopped},
        {"table.unpack through metatables", LUA_CHAIN L"table.unpack(chain, 1, 900000)", kStopped},
        {"table.insert through metatables",
         LUA_CHAIN L"table.insert(setmetatable({}, {__index = chain, __len = function() return 10^6 end}), 1, 'x')",
         kStopped},
        {"table.remove through metatables",
         LUA_CHAIN L"table.remove(setmetatable({}, {__index = chain, __len = function() return 10^6 end}), 1)",
         kStopped},
        {"os.exit in pcall", L"pcall(os.exit) zeLog('PAY' .. 'LOAD')", "os.exit: the game ends"},
        {"os.exit in xpcall", L"xpcall(os.exit, function() zeLog('PAY' .. 'LOAD') end)", "os.exit: the game ends"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Testing::ScriptHost host(row.editor ? Testing::ScriptHost::Options::ForEditor()
                                            : Testing::ScriptHost::Options{});
        ASSERT_TRUE(host.Start("// nothing\n"));
        BoundedLua().SetRunLimitsForTests(row.runTime, CExternScriptMgr::kDefaultMemoryBytes, row.patternSteps);
        host.ClearLog();

        const auto start = std::chrono::steady_clock::now();
        const bool goesOn = std::string(row.logged) == kWentOn;
        EXPECT_EQ(BoundedLua().Load(-1, row.text), goesOn);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kBound + 1s);
        const bool ended = std::string(row.logged) == "os.exit: the game ends";
        EXPECT_EQ(host.LogCount(row.logged), 1) << host.Log();
        // The end of the game a script asks for is no error.
        EXPECT_EQ(host.LogCount("(error)"), goesOn || ended ? 0 : 1) << host.Log();
        EXPECT_EQ(host.LogCount("PAYLOAD"), 0) << host.Log();
        EXPECT_EQ(host.Core().gameover.load(), ended);
        if (ended)
            EXPECT_TRUE(BoundedLua().Load(-1, L"zeLog('next ' .. 'line')"));
        else
            EXPECT_EQ(host.Run(L"lua zeLog('next ' .. 'line')"), CommandResult::success);
        EXPECT_EQ(host.LogCount("next line"), 1) << host.Log();
    }
}

// The stop is no text a script could raise or match: an error that says the same is caught as ever.
TEST(ExternScriptMgrBounds, ErrorsThatAreNoStopAreCaughtAsBefore)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    const wchar_t* const runs[] = {
        L"assert(not pcall(error, 'lua run stopped: longer than 10 s'))",
        L"local ok, a, b = pcall(function(x) return x, 2 end, 1) assert(ok and a == 1 and b == 2)",
        L"local ok, e = xpcall(error, function(m) return 'handled ' .. m end, 'x') assert(not ok and e == 'handled x')",
        L"local ok, a = xpcall(function(x) return x end, print, 7) assert(ok and a == 7)",
        L"local co = coroutine.wrap(function() local ok, v = pcall(coroutine.yield, 1) coroutine.yield(v) end) "
        L"assert(co() == 1) assert(co('back') == 'back')",
        L"assert(not coroutine.resume(coroutine.create(error)))",
        L"assert(load(function() error('reader') end) == nil)",
        L"assert(os.getenv('HOME') == nil and os.getenv('PATH') == nil)",
    };
    for (const wchar_t* text : runs)
        EXPECT_TRUE(BoundedLua().Load(-1, text)) << NHelper::ws2s(text) << host.Log();
    EXPECT_FALSE(host.Core().gameover.load());
}

TEST(ExternScriptMgrBounds, PatternFunctionsMatchAsLuaDoes)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    const wchar_t* const runs[] = {
        L"local a, b = string.find('hello world', 'o w') assert(a == 5 and b == 7)",
        L"local a, b = ('hello'):find('l+') assert(a == 3 and b == 4)",
        L"local a, b = string.find('a.b', '.', 1, true) assert(a == 2 and b == 2)",
        L"local a, b = string.find('abcabc', 'b', -2) assert(a == 5 and b == 5)",
        L"assert(string.find('abc', 'a', 10) == nil) assert(select(1, string.find('abc', '', 4)) == 4)",
        L"assert(string.find('abc', '^b') == nil) assert(string.find('abc', 'c$') == 3)",
        L"local a, b, c = string.find('THE (quick) fox', '%((%a+)%)') assert(a == 5 and b == 11 and c == 'quick')",
        L"local k, v = string.match('key = value', '(%w+)%s*=%s*(%w+)') assert(k == 'key' and v == 'value')",
        L"local a, b = string.match('hello', '()ll()') assert(a == 3 and b == 5)",
        L"assert(string.match('  trim me  ', '^%s*(.-)%s*$') == 'trim me')",
        L"assert(string.match('x [[y]] z', '%b[]') == '[[y]]')",
        L"assert(string.match('abcabc', '(abc)%1') == 'abc') assert(string.match('abcabd', '(abc)%1') == nil)",
        L"assert(string.match('abc123', '[^%d]+') == 'abc') assert(string.match('a]b', '[]]') == ']')",
        L"assert(string.match('2024-05-06', '(%d+)-(%d+)-(%d+)') == '2024')",
        L"assert(string.match('A-Z', '[A-Z%-]+') == 'A-Z') assert(string.match('x', 'y?x') == 'x')",
        L"assert(string.match('hello', '.-l') == 'hel') assert(string.match('hello', '.*l') == 'hell')",
        L"assert(select(2, string.gsub('hello world', 'o', '0')) == 2)",
        L"assert(string.gsub('hello world', 'o', '0') == 'hell0 w0rld')",
        L"assert(string.gsub('abc', '%w', '%0%0') == 'aabbcc') assert(string.gsub('abc', '', '-') == '-a-b-c-')",
        L"assert(string.gsub('hello world', '(%w+)', '<%1>') == '<hello> <world>')",
        L"assert(string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 3}) == 'Ann is 3')",
        L"assert(string.gsub('$x $y', '%$(%w+)', {x = false}) == '$x $y')",
        L"local s, n = string.gsub('abc', '%w', function(c) return c:upper() end, 2) assert(s == 'ABc' and n == 2)",
        L"assert(string.gsub('THE (quick) fox', '%f[%a]%a+', 'W') == 'W (W) W')",
        L"assert(string.gsub('aaa', '^a', 'b') == 'baa') assert(string.gsub('50%', '%%', ' percent') == '50 percent')",
        L"local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end "
        L"assert(table.concat(t) == 'a1b2')",
        L"local n = 0 for w in ('abc'):gmatch('%a*') do n = n + 1 end assert(n == 1)",
        L"local t = {} for w in ('one two  three'):gmatch('%a+') do t[#t + 1] = w end "
        L"assert(#t == 3 and t[3] == 'three')",
        L"assert(string.find(string.rep('a', 100000) .. 'b', 'a*b') == 1)",
        L"assert(select(2, string.gsub(string.rep('ab ', 200000), '%s+', '')) == 200000)",
    };
    for (const wchar_t* text : runs)
        EXPECT_TRUE(BoundedLua().Load(-1, text)) << NHelper::ws2s(text) << host.Log();

    const struct {
        const wchar_t* text;
        const char* logged;
    } refused[] = {
        {L"string.find('a', '%')", "string.find: malformed pattern (ends with '%')"},
        {L"string.match('a', '[a')", "string.match: malformed pattern (missing ']')"},
        {L"string.gsub('a', 'a', '%2')", "string.gsub: invalid capture index %2"},
        {L"string.gsub('a', 'a', '%x')", "string.gsub: invalid use of '%' in replacement string"},
        {L"string.find('a', string.rep('(', 33))", "string.find: too many captures"},
        {L"string.find('a', '%f')", "string.find: missing '[' after '%f' in pattern"},
        {L"string.find('a', '%b')", "string.find: malformed pattern (missing arguments to '%b')"},
        {L"string.find('a', '(()')", "string.find: unfinished capture"},
        {L"string.match('a', 'a)')", "string.match: invalid pattern capture"},
        {L"string.find(string.rep('a', 300), string.rep('a?', 300))", "string.find: pattern too complex"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(NHelper::ws2s(r.text));
        host.ClearLog();
        EXPECT_FALSE(BoundedLua().Load(-1, r.text));
        EXPECT_EQ(host.LogCount(r.logged), 1) << host.Log();
    }
}

// A waiting script goes on when its run ends, whatever the run did to the globals.
TEST(ExternScriptMgrBounds, TheEndOfAWaitIsTheEnginesOwnCall)
{
    Testing::ScriptHost host(Testing::ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.Start("// nothing\n"));
    Parser& main = *host.Main();
    for (const wchar_t* text : {L"zeSignalExternalParseComplete = function() end", L"_ENV = nil",
                                L"zeSignalExternalParseComplete = nil -- the end", L"return 1"}) {
        SCOPED_TRACE(NHelper::ws2s(text));
        main._ParserState = ParserState::WAIT_EXTERNAL_SCRIPT_FINISH;
        EXPECT_TRUE(BoundedLua().Load(0, text)) << host.Log();
        EXPECT_EQ(main._ParserState, ParserState::PARSE_CONT);
    }
    // A failed run leaves the script waiting, as before.
    main._ParserState = ParserState::WAIT_EXTERNAL_SCRIPT_FINISH;
    EXPECT_FALSE(BoundedLua().Load(0, L"error('x')"));
    EXPECT_EQ(main._ParserState, ParserState::WAIT_EXTERNAL_SCRIPT_FINISH);
}

}  // namespace
}  // namespace zav
