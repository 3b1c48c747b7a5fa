// The parser manager's set-up, lookups, load check, line counters and stack dump.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/ParserGame.h"

namespace zav {
namespace {

// Builds a one-line script that would log its own id, so a parser pushed as "sub" logs "sub", and
// puts it on the current manager's stack. A refused push is noted as a test failure but does not
// stop the test, and the parser is returned either way. A manager must exist before this is
// called.
std::shared_ptr<Parser> Pushed(const std::wstring& id, ScriptType type = ScriptType::MAIN_STACK_SCRIPT)
{
    auto parser = Parser::CreateWithContent(id, L"log " + id + L"\n", type);
    EXPECT_TRUE(CParserMgr::GetInstance().PushParser(parser)) << NHelper::ws2s(id);
    return parser;
}

// The size test has to come first: with an end longer than the text, the unsigned subtraction
// would wrap round to a huge position and compare() would throw.
bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(ParserMgrInitTest, MainParserIsIdZeroAndTheRootScreenspaceBase)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log a\n");
    ASSERT_TRUE(game.Init());

    CParserMgr& mgr = game.Mgr();
    ASSERT_EQ(mgr.getParserCount(), 1);
    Parser& main = game.Main();
    EXPECT_EQ(mgr.MainParser(), &main);
    // Unique ids start at 0, so the first parser has id 0 and the next one pushed will get 1. The
    // stack index happens to be the same number here, but it is a separate value.
    EXPECT_EQ(main.unique_id, 0);
    EXPECT_EQ(main.parserIdx, 0);
    EXPECT_EQ(main.getCustomId(), L"/scripts/main.txt");
    EXPECT_EQ(main.getParserState(), ParserState::PARSE_CONT);
    EXPECT_EQ(mgr.GetNextUniqueId(), 1);
    // The screenspace refers to its parser by unique id and not by stack index. BaseParser() then
    // has to answer with the parser that carries this id, which is the main parser.
    EXPECT_EQ(CoreHelper::SysVars().screenSpaceStack.getCurVal().front()->source_parser_unique_id, 0);
    EXPECT_EQ(mgr.BaseParser(), &main);

    // A second Init on the running stack is refused and changes nothing.
    Testing::CheckCapture checks;
    EXPECT_FALSE(mgr.Init(CoreHelper::SysVars(), L"main.txt"));
    EXPECT_EQ(checks.Checks(), 1);
    EXPECT_EQ(mgr.getParserCount(), 1);

    // The layer's set-up again: a new manager, its own main parser, the old parsers gone.
    Pushed(L"sub");
    // A weak pointer does not keep the old main parser alive, so expired() can show that nothing
    // else still owns it. The references mgr and main belong to the old set-up and are not used
    // after the next Init; the lines below ask the game again.
    std::weak_ptr<Parser> oldMain = mgr.GetParsers().front();
    ASSERT_TRUE(game.Init());
    EXPECT_TRUE(oldMain.expired());
    EXPECT_EQ(game.Mgr().getParserCount(), 1);
    EXPECT_EQ(game.Main().unique_id, 0);
    EXPECT_EQ(checks.Checks(), 1);
}

TEST(ParserMgrInitTest, MissingInitialScriptLeavesTheStackEmpty)
{
    Testing::ParserGame game;
    // The manager is created by hand, without game.Init(), so that Init can be called here with a
    // script that was not written to disk.
    CParserMgr& mgr = CParserMgr::Create();
    Testing::CheckCapture log;
    EXPECT_FALSE(mgr.Init(CoreHelper::SysVars(), L"nope.txt"));
    // The bare name nope.txt is reported with the scripts folder in front of it, the same form the
    // main parser's custom id has.
    EXPECT_EQ(log.Count("main parser could not be created. filepath: '/scripts/nope.txt'"), 1) << log.Text();
    EXPECT_TRUE(mgr.GetParsers().empty());
    EXPECT_FALSE(mgr.HasMainParser());
}

TEST(ParserMgrLookupTest, TopmostPassesOverParallelScriptsWhileTheReadLookupTakesTheTop)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log a\n");
    ASSERT_TRUE(game.Init());
    CParserMgr& mgr = game.Mgr();
    // With main at the bottom, the stack is now main, sub, par at indices 0, 1, 2. The unique ids
    // are 0, 1, 2 as well, because nothing has been removed.
    auto sub = Pushed(L"sub");
    auto parallel = Pushed(L"par", ScriptType::PARALLEL_SCRIPT);
    EXPECT_EQ(parallel->parserIdx, 2);
    EXPECT_EQ(parallel->unique_id, 2);

    Testing::CheckCapture checks;
    // TopMostParser() passes over index 2, a parallel script, and answers with sub at index 1. The
    // three lookups after it make no such distinction and answer with index 2.
    EXPECT_EQ(mgr.TopMostParser(), sub.get());
    EXPECT_EQ(mgr.TopMostParserForRead(), parallel.get());
    EXPECT_EQ(mgr.CurParser(), parallel.get());
    EXPECT_EQ(mgr.CurParser_Parsing_Optional(), parallel.get());
    EXPECT_EQ(mgr.GetCurParsingParserIndex(), 2);
    EXPECT_EQ(checks.Checks(), 0);

    // Searches: by index, by unique id (with its fallbacks) and by exact custom id.
    EXPECT_EQ(mgr.GetParserAtIndex_Optional(1), sub);
    // Three parsers make 0 to 2 the valid range, so -1 and 3 lie just outside it on either side.
    // The optional lookup answers null for both without a failed check.
    EXPECT_EQ(mgr.GetParserAtIndex_Optional(-1), nullptr);
    EXPECT_EQ(mgr.GetParserAtIndex_Optional(3), nullptr);
    EXPECT_EQ(mgr.GetParserWithUniqueId_Optional(1), sub);
    EXPECT_EQ(mgr.GetParserWithUniqueId_Optional(-1), nullptr);
    // No parser has id 9, so the fallback decides the answer: the first lookup gives the current
    // parser, which is par, and the second gives the base parser, which is main.
    EXPECT_EQ(mgr.GetParserWithUniqueIdOrCur(9), parallel.get());
    EXPECT_EQ(mgr.GetParserWithUniqueIdOrBase(9), &game.Main());
    EXPECT_EQ(mgr.GetParserWithCustomId_Optional(L"sub"), sub);
    EXPECT_EQ(mgr.GetParserWithCustomId_Optional(L"SUB"), nullptr);
    EXPECT_EQ(mgr.GetParserWithCustomId_Optional(L"su"), nullptr);
    EXPECT_EQ(checks.Checks(), 0);

    // The same two indices through the lookup that is not optional: it also returns null, but
    // reports a failed check. A new capture per index lets each failure be counted alone.
    for (int32_t index : {-1, 3}) {
        Testing::CheckCapture failed;
        EXPECT_EQ(mgr.GetParserAtIndex(index), nullptr);
        EXPECT_EQ(failed.Checks(), 1) << index;
        EXPECT_TRUE(game.CheckReported(failed, "parser")) << index;
    }
}

TEST(ParserMgrLookupTest, IndexSettersRefuseIndicesOffTheStack)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log a\n");
    ASSERT_TRUE(game.Init());
    CParserMgr& mgr = game.Mgr();
    Pushed(L"sub");

    Testing::CheckCapture checks;
    // Main and sub make 0 and 1 the valid indices. Index 1 is taken without a check; index 2, one
    // past the top, is refused with one failed check and leaves the value at 1.
    mgr.SetCurParserIndex(1);
    EXPECT_EQ(mgr.GetCurParserIndex(), 1);
    mgr.SetCurParserIndex(2);
    EXPECT_EQ(mgr.GetCurParserIndex(), 1);
    EXPECT_EQ(checks.Checks(), 1);

    // In gameplay mode the parsing index moves only while a parse runs.
    mgr.SetParserIndex(0);
    EXPECT_EQ(mgr.GetCurParserIndex(), 1);
    EXPECT_FALSE(mgr.GetCurParsingParserIndex());
    EXPECT_EQ(checks.Checks(), 2);
    // With gameplay mode off, the same call goes through: it moves the current index and the
    // parsing index together, and the check count stays at 2.
    CoreHelper::CoreVars().gameplaymode = false;
    mgr.SetParserIndex(0);
    EXPECT_EQ(mgr.GetCurParserIndex(), 0);
    EXPECT_EQ(mgr.GetCurParsingParserIndex(), 0);
    EXPECT_EQ(checks.Checks(), 2);
}

TEST(ParserMgrEmptyStackTest, LookupsReportAndReturnNullAndTheDumpRaisesNoCheck)
{
    Testing::ParserGame game;
    // Create() without Init gives a manager whose stack holds no parser, the state every lookup
    // below has to cope with.
    CParserMgr& mgr = CParserMgr::Create();
    // The current line and its source are static, so they outlive the manager and the test. They
    // are set here because the dump prints the line, and the line is cleared again at the end.
    ParseHandler::cur_parse_line = L"log a";
    ParseHandler::cur_parse_source.clear();
    {
        Testing::CheckCapture checks;
        // The dump shows index -1 when there is no parser, while GetCurParserIndex() still answers
        // 0 further down. Do not take the two for the same value.
        EXPECT_EQ(mgr.DumpStack(), L"[Stack]\ncur parse line: log a\nscript index: -1\n\n");
        EXPECT_EQ(checks.Checks(), 0);
    }
    struct Case {
        const char* name;
        // One pointer type fits all the table's lookups because they share the same signature, so
        // one loop can call them. A lookup with a parameter would need its own test.
        Parser* (CParserMgr::*lookup)();
    };
    const Case cases[] = {
        {"CurParser", &CParserMgr::CurParser},
        {"CurParser_Parsing_Optional", &CParserMgr::CurParser_Parsing_Optional},
        {"TopMostParserForRead", &CParserMgr::TopMostParserForRead},
        {"MainParser", &CParserMgr::MainParser},
        {"BaseParser", &CParserMgr::BaseParser},
        {"TopMostParser", &CParserMgr::TopMostParser},
    };
    for (const Case& c : cases) {
        Testing::CheckCapture checks;
        // The inner parentheses are needed: a call binds tighter than .* and the expression would
        // not compile without them.
        EXPECT_EQ((mgr.*c.lookup)(), nullptr) << c.name;
        EXPECT_EQ(checks.Checks(), 1) << c.name;
    }
    // The failed lookups must not have moved anything: the current index is still 0 and no parsing
    // index has been set.
    EXPECT_EQ(mgr.GetCurParserIndex(), 0);
    EXPECT_FALSE(mgr.GetCurParsingParserIndex());
    {
        // A frame with nothing to walk.
        Testing::CheckCapture checks;
        mgr.Continue(16.0);
        EXPECT_EQ(checks.Checks(), 1);
    }
    ParseHandler::cur_parse_line.clear();
}

TEST(ParserMgrEmptyStackTest, PushWithoutAScreenspaceLogsAndStillPushes)
{
    Testing::ParserGame game;
    CParserMgr& mgr = CParserMgr::Create();
    // Emptying the screenspace stack takes away what a push normally finds there. The push is
    // expected to log this and carry on, so a parser can still be placed.
    CoreHelper::SysVars().screenSpaceStack.setCurVal({});

    Testing::CheckCapture log;
    auto parser = Parser::CreateWithContent(L"first", L"log a\n", ScriptType::MAIN_STACK_SCRIPT);
    EXPECT_TRUE(mgr.PushParser(parser));
    EXPECT_EQ(log.Count("attempting to push parser despite invalid screenspace stack state"), 1) << log.Text();
    // The message is a plain log entry and not a failed check, which is why the two are counted
    // apart.
    EXPECT_EQ(log.Checks(), 0);
    EXPECT_EQ(mgr.MainParser(), parser.get());
    EXPECT_EQ(parser->unique_id, 0);
    EXPECT_EQ(parser->parserIdx, 0);
}

TEST(ParserMgrLoadCheckTest, RunningIdsAndPreventedPatternsRefuseAScript)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log a\n");
    ASSERT_TRUE(game.Init());
    CParserMgr& mgr = game.Mgr();
    {
        Testing::CheckCapture log;
        EXPECT_FALSE(mgr.CheckScriptLoadAllowed(L"/scripts/main.txt"));
        // The custom id of a parser on the stack blocks a second load of the same id. This
        // comparison respects case, unlike the pattern comparison further down.
        EXPECT_EQ(log.Count("script id: '/scripts/main.txt' already exists + running. prevent load"), 1) << log.Text();
        // The same id as another text is a different script.
        EXPECT_TRUE(mgr.CheckScriptLoadAllowed(L"/Scripts/main.txt"));
    }

    // The pattern is set with a capital S and a leading slash; the cases below vary case, slashes
    // and ending to show which differences still count as a match.
    CoreHelper::SysVars().scripts_to_prevent_load.setCurVal({L"/Scripts/prevent_this"});
    struct Case {
        std::wstring id;
        bool allowed;
    };
    // A pattern matches the start of an id, so a longer name such as prevent_this.txt is blocked
    // too. Case is ignored, and Scripts\prevent_this is treated like /scripts/prevent_this: a
    // backslash counts as a slash and a missing leading slash makes no difference.
    const Case cases[] = {
        {L"/Scripts/prev", true},  // shorter than the pattern
        {L"/Scripts/prevent_this.txt", false},
        {L"/scripts/PREVENT_THIS_too", false},
        {L"Scripts\\prevent_this", false},
        {L"/scripts/other.txt", true},
    };
    for (const Case& c : cases) {
        Testing::CheckCapture log;
        EXPECT_EQ(mgr.CheckScriptLoadAllowed(c.id), c.allowed) << NHelper::ws2s(c.id);
        // The warning quotes the id and the pattern as they were given, not in the form used for
        // comparing. The expected count of 0 for allowed ids also catches a warning that should
        // not appear.
        const std::string warning = "script path: '" + NHelper::ws2s(c.id) + "' prevented by pattern: '/Scripts/prevent_this'";
        EXPECT_EQ(log.Count(warning), c.allowed ? 0 : 1) << log.Text();
    }

    // An empty pattern becomes "/" and blocks every script.
    CoreHelper::SysVars().scripts_to_prevent_load.setCurVal({L""});
    EXPECT_FALSE(mgr.CheckScriptLoadAllowed(L"anything"));
    // PushParser applies the same load check, so the blocked parser is not added and main remains
    // alone on the stack.
    EXPECT_FALSE(mgr.PushParser(Parser::CreateWithContent(L"sub", L"", ScriptType::MAIN_STACK_SCRIPT)));
    EXPECT_EQ(mgr.getParserCount(), 1);
}

TEST(ParserMgrCounterTest, LimitIsReachedAtTheFiveThousandthLine)
{
    Testing::ParserGame game;
    CParserMgr& mgr = CParserMgr::Create();
    // 4999 lines leave the counter one short of the limit. The next call makes it 5000, and from
    // then on the limit counts as reached.
    for (int32_t i = 0; i < 4999; ++i)
        mgr.CountReadLine();
    EXPECT_FALSE(mgr.ReadLineLimitReached());
    mgr.CountReadLine();
    EXPECT_TRUE(mgr.ReadLineLimitReached());
    // The reset has to clear this flag together with the count; both are asked for afterwards.
    mgr.SetLineLimitReported();
    mgr.ResetReadLinesSinceWait();
    EXPECT_FALSE(mgr.ReadLineLimitReached());
    EXPECT_FALSE(mgr.IsLineLimitReported());
}

TEST(ParserMgrDumpTest, EveryParserTopFirstWithItsPositionAndStart)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log a\nlog b\nlog c\n");
    ASSERT_TRUE(game.Init());
    game.Frame();
    ASSERT_EQ(game.logged, (std::vector<std::wstring>{L"a", L"b", L"c"}));

    const std::wstring one = game.Mgr().DumpStack();
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix. The text between it and the ending is left open.
    EXPECT_EQ(one.rfind(L"[Stack]\ncur parse line: ", 0), 0u) << NHelper::ws2s(one);
    // Nothing started the main script, hence source id -1 and an empty start.
    EXPECT_TRUE(EndsWith(one, L"\n\nScript 0: /scripts/main.txt (id: 0, source id: -1) line: 3\ncmd: log c\nstart: \n\n"))
        << NHelper::ws2s(one);

    // Pushed() is not used here because the parser needs an origin: the source id and starting
    // point are set by hand so that the dump has something to print for them.
    auto sub = Parser::CreateWithContent(L"sub", L"log s\n", ScriptType::MAIN_STACK_SCRIPT);
    sub->source_script_id = 0;
    sub->starting_point = L"script sub.txt";
    ASSERT_TRUE(game.Mgr().PushParser(sub));
    const std::wstring two = game.Mgr().DumpStack();
    // The new parser has not read anything, so its line is 0 and its command is empty. A parser
    // made from content shows a fixed path in the dump and not its custom id "sub".
    const size_t top = two.find(L"Script 1: /parser::createwithcontent (id: 1, source id: 0) line: 0\ncmd: \n"
                                L"start: script sub.txt\n\n");
    EXPECT_NE(top, std::wstring::npos) << NHelper::ws2s(two);
    // The parser on top of the stack comes first in the text, so its entry must stand at the
    // smaller position.
    EXPECT_LT(top, two.find(L"Script 0: "));
}

TEST(ParserMgrTemporaryTest, ALineRunsOnceAtOnceForItsSourceAndNothingIsQueued)
{
    Testing::ParserGame game;
    game.WriteScript("main.txt", "log a\n");
    ASSERT_TRUE(game.Init());
    // Outside gameplay mode a line always runs at once; in gameplay mode between frames it is queued.
    CoreHelper::CoreVars().gameplaymode = false;
    CParserMgr& mgr = game.Mgr();
    auto sub = Pushed(L"sub");
    std::vector<int32_t> sources;
    // The command notes the source id it was run with. It holds the vector by reference, and the
    // loop empties that vector before each line so that every case sees its own entries.
    game.AddCommand(L"whoami", [&sources](const ParseInfo& info) {
        sources.push_back(info.source_parser_unique_id);
        return CommandResult::success;
    });

    struct Case {
        std::wstring line;
        int32_t source;
        std::vector<std::wstring> logged;
        std::vector<int32_t> sources;
    };
    // Main has id 0 and sub has id 1. The first line holds two commands, which both run in the one
    // call: t is logged, then whoami notes 0. The empty line runs nothing and is accepted all the
    // same.
    const Case cases[] = {
        {L"log t | whoami", -1, {L"t"}, {0}},  // a negative source is the screen space's base parser
        {L"whoami", 1, {}, {1}},
        {L"whoami", 9, {}, {0}},  // a source that has gone: the base parser stands in
        {L"", 1, {}, {}},
    };
    for (const Case& c : cases) {
        game.logged.clear();
        sources.clear();
        ParseInfo_temporary temporary;
        temporary.line = c.line;
        temporary.source_parser_unique_id = c.source;
        EXPECT_EQ(mgr.PushParseInfo_temporary(temporary, false), std::nullopt) << NHelper::ws2s(c.line);
        EXPECT_EQ(game.logged, c.logged) << NHelper::ws2s(c.line);
        EXPECT_EQ(sources, c.sources) << NHelper::ws2s(c.line);
        EXPECT_TRUE(mgr.GetTemporaries().empty());
        // The current parser is given back after the line.
        EXPECT_EQ(mgr.GetCurParserIndex(), 0);
    }

    ParseInfo_temporary orphan;
    orphan.line = L"whoami";
    orphan.source_parser_unique_id = 9;
    sources.clear();
    EXPECT_FALSE(mgr.RunParseInfo_temporary(orphan));
    EXPECT_TRUE(sources.empty());
    // A line was run in the name of sub, yet sub's own reading position is still 0. Temporary
    // lines do not advance the script of their source.
    EXPECT_EQ(sub->readlineno, 0);
}

}  // namespace
}  // namespace zav
