// Jumps in real scripts: to bookmarks, into other files with values for the bookmark's variables,
// finaljump out of the screen spaces above the floor, and srcScriptJump on a parser picked by index.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/89.Misc/Helper.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::ScriptHost;

// In each fixture the first bookmark stands on line 2; "jump end" keeps a read from target out of
// target3 (line 5).
constexpr const char* kJumpScript = "SystemLog \"jump: top\"\n"
                                    "bookmark target\n"
                                    "SystemLog \"jump: at target\"\n"
                                    "jump end\n"
                                    "bookmark target3 _fufu\n"
                                    "SystemLog \"jump: fufu is {{_fufu}}\"\n"
                                    "bookmark end\n";
constexpr const char* kSubScript = "SystemLog \"sub: top\"\n"
                                   "bookmark target5 _v1 _v2 _v3\n"
                                   "SystemLog \"sub: at target5\"\n"
                                   "bookmark end\n";
constexpr const char* kOtherScript = "SystemLog \"other: top\"\n"
                                     "bookmark target\n"
                                     "SystemLog \"other: at target\"\n";

std::wstring PathOf(const Parser* parser) { return parser ? parser->getCurScriptFilepath().GetFilepathFromTop() : L""; }

void WriteFixtures(const ScriptHost& host)
{
    host.WriteScript("jump.txt", kJumpScript);
    host.WriteScript("sub.txt", kSubScript);
    host.WriteScript("other.txt", kOtherScript);
}

// How often a SystemLog line logged its text (the stack listing after it quotes the line again).
int Said(ScriptHost& host, const std::string& text) { return host.LogCount("\n" + text + "\n"); }

// A script variable as text: "<none>" when it does not exist, "<undefined>" for the undefined value.
std::string VarShown(const ScriptHost& host, const std::wstring& name, Parser* parser = nullptr)
{
    const std::optional<VNVar> var = host.ScriptVar(name, parser);
    if (!var)
        return "<none>";
    if (!var->value || var->value->type == Calc::TokenType::undefined)
        return "<undefined>";
    return NHelper::ws2s(var->value->GetDebugString());
}

// Starts the host with a main script that jumps straight into jump.txt, and steps until the main
// parser has read that file through to its end.
void StartInJumpScript(ScriptHost& host)
{
    WriteFixtures(host);
    ASSERT_TRUE(host.Start("jump jump.txt\n"));
    ASSERT_TRUE(host.StepUntil([&] { return Said(host, "jump: at target") == 1; }));
    ASSERT_EQ(PathOf(host.Main()), L"/scripts/jump.txt");
    EXPECT_EQ(host.LogCount("\njump: fufu is"), 0) << "jump end skips target3";
    host.ClearLog();
}

// A parser above main reading a fixture file.
std::shared_ptr<Parser> PushParser(const std::wstring& script)
{
    std::shared_ptr<Parser> parser =
        Parser::Create(script, EvalZavPath(L"Scripts/", script), ScriptType::MAIN_STACK_SCRIPT);
    EXPECT_TRUE(parser);
    if (!parser)
        return nullptr;
    EXPECT_TRUE(CParserMgr::GetInstance().PushParser(parser));
    parser->setParserState(ParserState::PARSE_CONT);
    return parser;
}

void PushScreenspace(const std::wstring& name, int32_t baseParser, bool canIgnore)
{
    CoreHelper::SysVars().screenSpaceStack.getCurValMod().push_back(
        std::make_shared<Screenspace>(NType::screenspace, name, Screenspace::Properties{baseParser, canIgnore}));
    CParserMgr::GetInstance().UpdateBaseParserIndex();
}

TEST(JumpCmd, BookmarkJumpReadsOnAfterTheBookmarkAndKeepsScriptVariables)
{
    ScriptHost host;
    StartInJumpScript(host);
    Parser* main = host.Main();
    main->_script_vars.getCurValMod().insert_or_assign(L"kept", VNVar(L"yes", VNVarRange::TEMP_LOCAL));

    EXPECT_EQ(host.Run(L"jump target"), CommandResult::success);
    EXPECT_EQ(main->readlineno, 2);
    EXPECT_EQ(main->getParserState(), ParserState::PARSE_CONT);
    host.Step();
    EXPECT_EQ(Said(host, "jump: top"), 0);
    EXPECT_EQ(Said(host, "jump: at target"), 1);
    EXPECT_EQ(VarShown(host, L"kept"), "yes");
    EXPECT_EQ(PathOf(main), L"/scripts/jump.txt");
}

TEST(JumpCmd, JumpToCurrentRestartsTheScriptWithFreshVariablesFilledFromTheValues)
{
    ScriptHost host;
    StartInJumpScript(host);
    Parser* main = host.Main();
    main->_script_vars.getCurValMod().insert_or_assign(L"kept", VNVar(L"yes", VNVarRange::TEMP_LOCAL));

    EXPECT_EQ(host.Run(L"jump current target3 \"haha\""), CommandResult::success);
    EXPECT_EQ(main->readlineno, 5);
    EXPECT_EQ(VarShown(host, L"_fufu"), "haha");
    EXPECT_EQ(VarShown(host, L"kept"), "<none>");
    EXPECT_EQ(main->_script_vars.getCurVal().size(), 1u);
    host.Step();
    EXPECT_EQ(Said(host, "jump: fufu is haha"), 1);
}

TEST(JumpCmd, ValuesFillTheBookmarksVariablesInOrder)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> before;  // lines that must succeed first
        std::wstring line;
        CommandResult result;
        std::string v1, v2, v3;
    };
    const Case cases[] = {
        {"two values for three names", {}, L"jump sub.txt target5 7 \"two\"", CommandResult::success, "7", "two",
         "<undefined>"},
        {"no values create none", {}, L"jump sub.txt target5", CommandResult::success, "<none>", "<none>", "<none>"},
        {"a value as an expression", {}, L"jump sub.txt target5 (1+2)", CommandResult::success, "3", "<undefined>",
         "<undefined>"},
        {"bookmark jump in the new file", {L"jump sub.txt end"}, L"jump target5 1", CommandResult::success, "1",
         "<undefined>", "<undefined>"},
        // A bookmark jump keeps the variables, so the name is taken.
        {"name already a script variable", {L"jump sub.txt target5 1"}, L"jump target5 2",
         CommandResult::failure_error_handled, "1", "<undefined>", "<undefined>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptHost host;
        WriteFixtures(host);
        ASSERT_TRUE(host.Start("SystemLog \"main\"\n"));
        host.Step();
        for (const std::wstring& line : c.before)
            ASSERT_EQ(host.RunFetched(line, 0), CommandResult::success) << NHelper::ws2s(line);
        EXPECT_EQ(host.RunFetched(c.line, 0), c.result);
        EXPECT_EQ(PathOf(host.Main()), L"/scripts/sub.txt");
        EXPECT_EQ(host.Main()->readlineno, 2);
        EXPECT_EQ(VarShown(host, L"_v1"), c.v1);
        EXPECT_EQ(VarShown(host, L"_v2"), c.v2);
        EXPECT_EQ(VarShown(host, L"_v3"), c.v3);
    }
}

TEST(JumpCmd, MissingBookmarkGivesAnErrorAndTheNextLineRuns)
{
    ScriptHost host;
    WriteFixtures(host);
    ASSERT_TRUE(host.Start("SystemLog \"main: top\"\n"
                           "jump used_to_exist\n"
                           "SystemLog \"main: next line\"\n"));
    host.Step();
    EXPECT_EQ(Said(host, "main: next line"), 1);
    EXPECT_EQ(host.LogCount("bookmark: 'used_to_exist' does not exist."), 1);

    const int32_t line = host.Main()->readlineno;
    EXPECT_EQ(host.Run(L"jump used_to_exist"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.Main()->readlineno, line);
    EXPECT_EQ(PathOf(host.Main()), L"/scripts/main.txt");
}

TEST(JumpCmd, JumpToAFileStillLoadingWaitsAndThenHappens)
{
    ScriptHost host;
    WriteFixtures(host);
    ASSERT_TRUE(host.Start("SystemLog \"main: top\"\n"
                           "jump other.txt target\n"
                           "SystemLog \"main: after the jump\"\n"));
    host.Step();
    Parser* main = host.Main();
    EXPECT_EQ(main->getParserState(), ParserState::WAIT_THREADED_RESOURCE_FETCH);
    EXPECT_EQ(PathOf(main), L"/scripts/main.txt");

    ASSERT_TRUE(host.StepUntil([&] { return Said(host, "other: at target") == 1; }));
    EXPECT_EQ(PathOf(main), L"/scripts/other.txt");
    EXPECT_EQ(Said(host, "main: top"), 1);
    EXPECT_EQ(Said(host, "main: after the jump"), 0);
    EXPECT_EQ(Said(host, "other: top"), 0);
}

TEST(JumpCmd, JumpIntoAnotherFileReleasesMemoryOnlyWhenOneScriptRuns)
{
    struct Case {
        const char* what;
        uint8_t memoryType;
        bool secondParser;
        std::wstring line;
        bool released;
    };
    const Case cases[] = {
        {"type 2, one script", 2, false, L"jump other.txt", true},
        {"type 3, one script", 3, false, L"jump other.txt target", true},
        {"type 1", 1, false, L"jump other.txt", false},
        {"a second script runs", 2, true, L"jump other.txt", false},
        {"the same file", 2, false, L"jump main.txt", false},
        {"current is no file target", 2, false, L"jump current", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptHost host;
        WriteFixtures(host);
        ASSERT_TRUE(host.Start("SystemLog \"main\"\n"));
        host.Step();
        host.Core().sys_memory_management_type = c.memoryType;
        if (c.secondParser)
            PushParser(L"sub.txt");
        host.ClearLog();

        EXPECT_EQ(host.RunFetched(c.line, 0), CommandResult::success);
        EXPECT_EQ(host.LogCount("\nReleaseUnusedMemory: 2 (on jump)."), c.released ? 1 : 0);
        EXPECT_EQ(host.LogCount("Release_UnusedResources."), c.released ? 1 : 0);
    }
}

TEST(JumpCmd, RefusedWithoutEffectWhileLoadingASaveOrInTheEditorOnMain)
{
    struct Case {
        const char* what;
        bool playMode;
        std::wstring line;
    };
    const Case cases[] = {
        {"loading: jump", true, L"jump target"},
        {"loading: finaljump", true, L"finaljump target"},
        {"loading: srcScriptJump", true, L"srcScriptJump 0 target"},
        {"loading: file target", true, L"jump other.txt"},
        {"editor: jump", false, L"jump target"},
        {"editor: srcScriptJump", false, L"srcScriptJump 0 other.txt"},
        {"editor: finaljump", false, L"finaljump target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptHost::Options options;
        options.playMode = c.playMode;
        ScriptHost host(options);
        WriteFixtures(host);
        ASSERT_TRUE(host.Start("SystemLog \"main: top\"\n"
                               "bookmark target\n"
                               "SystemLog \"main: at target\"\n"));
        host.Step();
        Parser* main = host.Main();
        const int32_t line = main->readlineno;
        const ParserState state = main->getParserState();
        if (c.playMode)
            host.Core().engineState = EngineState::loading;

        EXPECT_EQ(host.Run(c.line), CommandResult::failure_no_error);
        EXPECT_EQ(main->readlineno, line);
        EXPECT_EQ(main->getParserState(), state);
        EXPECT_EQ(PathOf(main), L"/scripts/main.txt");
        host.Core().engineState = EngineState::normal;
        host.ClearLog();
        host.Step();
        EXPECT_EQ(Said(host, "main: at target"), 0);
    }
}

TEST(JumpCmd, RefusalsWithTheirOwnReasonLeaveTheParserInPlace)
{
    using Handler = CommandResult (*)(const ParseInfo&);
    struct Case {
        const char* what;
        std::function<void(ScriptHost&)> setup;
        Handler handler;
        std::wstring line;
        int32_t source;
        CommandResult result;
        std::string logged;
    };
    const auto waitForStateUpdate = [](ScriptHost& host) {
        ASSERT_TRUE(host.Main()->setParserState(ParserState::WAIT_STATE_UPDATE));
    };
    const Case cases[] = {
        {"jump on a script waiting for a state update", waitForStateUpdate, &NCommands::Execute_jump,
         L"jump target", 0, CommandResult::failure_error_handled,
         "(error) cannot execute jump on a script waiting for stateUpdate"},
        {"srcScriptJump on a script waiting for a state update", waitForStateUpdate,
         &NCommands::Execute_srcScriptJump, L"srcScriptJump 0 target", 0, CommandResult::failure_error_handled,
         "(error) cannot execute jump on a script waiting for stateUpdate"},
        {"the source parser has gone", nullptr, &NCommands::Execute_jump, L"jump target", 5,
         CommandResult::failure_error_handled, "jump wanted for parser id: 5. parser doesn't exist."},
        {"no source parser", nullptr, &NCommands::Execute_jump, L"jump target", -1,
         CommandResult::error_invalid_source_parser, ""},
        {"another script holds the unique lock",
         [](ScriptHost&) {
             PushParser(L"other.txt");
             ASSERT_TRUE(CParserMgr::GetInstance().unique_script_lock(0));
         },
         &NCommands::Execute_jump, L"jump target", 1, CommandResult::failure_error_handled,
         "unique_script_locked at id: 0. attempting jump from id: 1. invalid"},
        {"finaljump under another script's lock",
         [](ScriptHost&) {
             PushParser(L"other.txt");
             ASSERT_TRUE(CParserMgr::GetInstance().unique_script_lock(0));
         },
         &NCommands::Execute_finaljump, L"finaljump target", 1, CommandResult::failure_error_handled,
         "unique_script_locked at id: 0. attempting jump from id: 1. invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptHost host;
        StartInJumpScript(host);
        if (c.setup)
            c.setup(host);
        Parser* main = host.Main();
        const int32_t line = main->readlineno;
        const ParserState state = main->getParserState();

        ParseInfo info = ParseInfo::CreateFromLine(c.line);
        info.source_parser_unique_id = c.source;
        EXPECT_EQ(c.handler(info), c.result);
        if (!c.logged.empty()) {
            EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        }
        EXPECT_EQ(main->readlineno, line);
        EXPECT_EQ(main->getParserState(), state);
    }
}

TEST(JumpCmd, JumpReleasesAScriptWaitingForAButton)
{
    ScriptHost host;
    StartInJumpScript(host);
    Parser* main = host.Main();
    ASSERT_TRUE(main->setParserState(ParserState::WAIT_BTNSEL));

    EXPECT_EQ(host.Run(L"jump target"), CommandResult::success);
    EXPECT_EQ(main->getParserState(), ParserState::PARSE_CONT);
    host.Step();
    EXPECT_EQ(Said(host, "jump: at target"), 1);
}

TEST(JumpCmd, FinaljumpLeavesTheScreenSpacesAboveTheFloor)
{
    struct Case {
        const char* what;
        bool lowerIgnorable;  // the upper screen space can always be ignored
        bool mainIsTarget;
    };
    const Case cases[] = {
        {"every screen space above main can be ignored", true, true},
        {"the lower screen space is the floor", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptHost host;
        StartInJumpScript(host);
        Parser* main = host.Main();
        const int32_t mainLine = main->readlineno;
        // Both stand still before their first line, as if waiting for a click.
        const std::shared_ptr<Parser> lower = PushParser(L"other.txt");
        ASSERT_TRUE(lower);
        ASSERT_TRUE(lower->setParserState(ParserState::PARSE_FIN));
        PushScreenspace(L"lower_space", lower->unique_id, c.lowerIgnorable);
        const std::shared_ptr<Parser> upper = PushParser(L"sub.txt");
        ASSERT_TRUE(upper);
        ASSERT_TRUE(upper->setParserState(ParserState::PARSE_FIN));
        PushScreenspace(L"upper_space", upper->unique_id, true);

        EXPECT_EQ(host.RunFetched(L"finaljump target", upper->unique_id), CommandResult::success);
        const auto& screenspaces = host.Sys().screenSpaceStack.getCurVal();
        EXPECT_EQ(upper->getParserState(), ParserState::PARSE_SCRIPT_FIN);
        if (c.mainIsTarget) {
            EXPECT_EQ(lower->getParserState(), ParserState::PARSE_SCRIPT_FIN);
            EXPECT_EQ(main->getParserState(), ParserState::PARSE_CONT);
            EXPECT_EQ(main->readlineno, 2);
            EXPECT_EQ(main->getCustomId(), L"/scripts/jump.txt target");
            EXPECT_EQ(screenspaces.size(), 1u);
        } else {
            EXPECT_EQ(lower->getParserState(), ParserState::PARSE_CONT);
            EXPECT_EQ(lower->readlineno, 2);
            EXPECT_EQ(lower->getCustomId(), L"/scripts/other.txt target");
            EXPECT_EQ(main->readlineno, mainLine);
            ASSERT_EQ(screenspaces.size(), 2u);
            EXPECT_EQ(screenspaces.back()->getName(), L"lower_space");
        }

        host.Step();
        const auto& parsers = CParserMgr::GetInstance().GetParsers();
        EXPECT_EQ(parsers.size(), c.mainIsTarget ? 1u : 2u);
        EXPECT_EQ(Said(host, "jump: at target"), c.mainIsTarget ? 1 : 0);
        EXPECT_EQ(Said(host, "other: at target"), c.mainIsTarget ? 0 : 1);
        EXPECT_EQ(host.LogCount("\nsub: "), 0);
    }
}

TEST(JumpCmd, SrcScriptJumpMovesTheParserAtAStackIndex)
{
    struct Case {
        const char* what;
        std::wstring line;
        CommandResult result;
        std::string logged;
        int32_t movedIndex;  // -1: nothing moved, the waiting main parser still waits
        std::wstring path;
        int32_t readline;
    };
    const Case cases[] = {
        {"index past the stack", L"srcScriptJump 9 x", CommandResult::failure_error_handled,
         "script with source idx: 9 doesn't exist.", -1, {}, 0},
        {"no target", L"srcScriptJump 0", CommandResult::error_invalid_input, "", -1, {}, 0},
        {"index not a number", L"srcScriptJump zero target", CommandResult::error_invalid_input, "", -1, {}, 0},
        {"missing file", L"srcScriptJump 0 nowhere.txt", CommandResult::failure_error_handled,
         "failed to load: '/scripts/nowhere.txt'", -1, {}, 0},
        {"missing bookmark", L"srcScriptJump 0 nothere", CommandResult::failure_error_handled,
         "bookmark: 'nothere' does not exist.", -1, {}, 0},
        {"missing bookmark in another file", L"srcScriptJump 0 other.txt nothere",
         CommandResult::failure_error_handled, "bookmark: 'nothere' does not exist.", -1, {}, 0},
        {"bookmark of the script it reads", L"srcScriptJump 0 target", CommandResult::success, "", 0,
         L"/scripts/jump.txt", 2},
        {"fraction of the index is cut off", L"srcScriptJump 1.9 target", CommandResult::success,
         "'1.9' (word 1) should be a whole number; taken as 1: srcScriptJump 1.9 target", 1, L"/scripts/other.txt",
         2},
        {"another file at a bookmark", L"srcScriptJump 0 other.txt target", CommandResult::success, "", 0,
         L"/scripts/other.txt", 2},
        {"a bookmark only with exactly four tokens", L"srcScriptJump 0 other.txt target extra",
         CommandResult::success, "", 0, L"/scripts/other.txt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptHost host;
        StartInJumpScript(host);
        const std::shared_ptr<Parser> second = PushParser(L"other.txt");
        ASSERT_TRUE(second);
        second->readlineno = 3;
        Parser* main = host.Main();
        ASSERT_TRUE(main->setParserState(ParserState::WAIT_BTNSEL));
        const int32_t mainLine = main->readlineno;

        EXPECT_EQ(host.RunFetched(c.line, 0), c.result);
        if (!c.logged.empty()) {
            EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        }
        if (c.movedIndex == 0) {
            EXPECT_EQ(main->getParserState(), ParserState::PARSE_CONT);
            EXPECT_EQ(PathOf(main), c.path);
            EXPECT_EQ(main->readlineno, c.readline);
        } else {
            // A refused or failed jump leaves the main parser where and as it was.
            EXPECT_EQ(main->getParserState(), ParserState::WAIT_BTNSEL);
            EXPECT_EQ(PathOf(main), L"/scripts/jump.txt");
            EXPECT_EQ(main->readlineno, mainLine);
        }
        if (c.movedIndex == 1) {
            EXPECT_EQ(PathOf(second.get()), c.path);
            EXPECT_EQ(second->readlineno, c.readline);
        } else {
            EXPECT_EQ(second->readlineno, 3);
        }
    }
}

}  // namespace
}  // namespace zav
