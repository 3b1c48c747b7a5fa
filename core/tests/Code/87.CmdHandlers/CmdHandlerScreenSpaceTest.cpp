// Opening, renaming and closing screen spaces, and checkScriptIndex, played in the script host.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Location.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Platform/Image/Image2D.h"
#include "Support/CommandResultRecorder.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"
#include "CmdHandlerEntitiesHost.h"

namespace zav {
namespace {

// Names from the bottom of the stack to the top, so the main screenspace comes first and the
// current one last. An empty entry shows as <null> in the failed comparison instead of crashing
// the test.
std::vector<std::wstring> SpaceNames()
{
    std::vector<std::wstring> names;
    for (const auto& screenspace : CoreHelper::SysVars().screenSpaceStack.getCurVal())
        names.push_back(screenspace ? screenspace->getName() : L"<null>");
    return names;
}

// The line as a command line of the parser with that unique id.
CommandResult SpaceRunAs(const std::wstring& line, int32_t uniqueId)
{
    return ParseHandler::ParseCmdLine(uniqueId, ParseHandler::ParseInfo::CreateFromLine(line));
}

// The raw alpha of the screenspace's own colour, on a scale where 255 is opaque.
float SpaceAlpha(Screenspace& screenspace) { return screenspace.GetState().GetComponent<CColour>().GetRawVal().a; }

// Lines to run and what the stack should look like afterwards. The defaults describe an ordinary
// start: an opaque top screenspace, not freed on return, and no message to look for.
struct SpaceStartCase {
    std::vector<std::wstring> lines;
    // What RunAll gives for the whole list. In the row that starts menu twice this is the refusal
    // of the second line.
    CommandResult last;
    std::vector<std::wstring> names;
    // Checked on whatever is on top at the end. For a refused start that is the screenspace from
    // before, which is why those rows also expect 255.
    float topAlpha = 255.0f;
    bool topFreedOnReturn = false;
    // Null skips the log check. The texts run on past the end of the message, so a longer message
    // would not match.
    const char* logged = nullptr;
};

// A start adds one name on top; screenSpaceStart0 does the same with alpha 0. A name that is
// already on the stack, the main one included, or an empty name leaves the stack as it was.
TEST(CmdHandlerScreenSpace, StartPushesANewScreenspaceOnTop)
{
    const SpaceStartCase cases[] = {
        {{L"screenSpaceStart menu"}, CommandResult::success, {L"vn_screenspace_main", L"menu"}},
        {{L"screenSpaceStart0 menu2"}, CommandResult::success, {L"vn_screenspace_main", L"menu2"}, 0.0f},
        {{L"screenSpaceStart \"menu\" freeOnReturnToMain"},
         CommandResult::success,
         {L"vn_screenspace_main", L"menu"},
         255.0f,
         true},
        {{L"screenSpaceStart menu", L"screenSpaceStart menu"},
         CommandResult::failure_error_handled,
         {L"vn_screenspace_main", L"menu"},
         255.0f,
         false,
         "(error) screenspace: menu already exists\n("},
        {{L"screenSpaceStart vn_screenspace_main"},
         CommandResult::failure_error_handled,
         {L"vn_screenspace_main"},
         255.0f,
         false,
         "(error) screenspace: vn_screenspace_main already exists\n("},
        {{L"screenSpaceStart \"\""},
         CommandResult::error_invalid_input,
         {L"vn_screenspace_main"},
         255.0f,
         false,
         "(error) screenspace: the name cannot be empty\n"},
    };
    for (const SpaceStartCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        // A new host for each row, so every row begins with only the main screenspace.
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("// nothing\n"));
        host.Step();
        EXPECT_EQ(host.RunAll(c.lines), c.last);
        EXPECT_EQ(SpaceNames(), c.names);
        const std::shared_ptr<Screenspace> top = host.Sys().current_screenspace();
        EXPECT_FLOAT_EQ(SpaceAlpha(*top), c.topAlpha);
        EXPECT_EQ(top->can_ignore_on_return_to_main, c.topFreedOnReturn);
        // The lines are run for the main script, whose id is 0, and the main screenspace belongs
        // to it as well, so the value holds for started and refused rows alike.
        EXPECT_EQ(top->source_parser_unique_id, 0);
        if (c.logged) {
            EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        }
    }
}

// The screenspace is opened by a branch script instead of the main one. That script must become
// its source and the base parser, and the function queued before the start must not run any more.
TEST(CmdHandlerScreenSpace, StartMakesTheLinesScriptTheBaseAndDropsQueuedWork)
{
    Testing::ScriptHost host;
    host.WriteScript("menu.txt", "wait 100000\n");
    ASSERT_TRUE(host.Start("script menu.txt\n"));
    ASSERT_TRUE(host.StepUntil([&] { return host.Top() != host.Main(); })) << host.Log();
    Parser* menu = host.Top();
    // Goes up only if the queued function runs, so 0 at the end means that it was thrown away.
    int dropped = 0;
    CoreMgr::GetInstance().PushEventFunction(EventFunction::Anonymous([&] { ++dropped; }), EventFunctionPushMode{});

    // Run with the branch's id, because the source of a screenspace is taken from the line's
    // parser and not from the script on top.
    EXPECT_EQ(SpaceRunAs(L"screenSpaceStart menu", menu->unique_id), CommandResult::success);
    EXPECT_EQ(host.Sys().current_screenspace()->source_parser_unique_id, menu->unique_id);
    EXPECT_EQ(CParserMgr::GetInstance().BaseParser(), menu);
    // Two steps, so that a function still in the queue would have had its turn before the check.
    host.Steps(2);
    EXPECT_EQ(dropped, 0);
}

// Builds main, menu and sub, then closes them from the top. The menu belongs to the branch script
// and sub to the main script, so the base parser has to change with each close.
TEST(CmdHandlerScreenSpace, FinClosesOnlyTheCurrentScreenspace)
{
    Testing::ScriptHost host;
    host.WriteScript("menu.txt", "screenSpaceStart menu\nwait 100000\n");
    ASSERT_TRUE(host.Start("script menu.txt\n"));
    ASSERT_TRUE(host.StepUntil([&] { return SpaceNames().size() == 2; })) << host.Log();
    ASSERT_EQ(host.Run(L"screenSpaceStart sub"), CommandResult::success);
    // Moves to a later line, where any change of the stack would be stored as a new entry of its
    // history. An unchanged entry count then shows that the refused close did not write to the
    // stack, even with the same names.
    host.Core().gamemode_triggerline += 10;
    const size_t entries = host.Sys().screenSpaceStack.getMap().size();

    EXPECT_EQ(host.Run(L"screenSpaceFin menu"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) screenspace: sub does not match: menu\n("), 1) << host.Log();
    EXPECT_EQ(SpaceNames(), (std::vector<std::wstring>{L"vn_screenspace_main", L"menu", L"sub"}));
    EXPECT_EQ(host.Sys().screenSpaceStack.getMap().size(), entries);

    // Any script may close it; a queued dialog result survives, other queued work does not.
    int kept = 0;
    int dropped = 0;
    // One function of each kind is queued before the close; the two counters tell which of them
    // still ran.
    CoreMgr::GetInstance().PushEventFunction(EventFunction::Dialog([&] { ++kept; }), EventFunctionPushMode{});
    CoreMgr::GetInstance().PushEventFunction(EventFunction::Anonymous([&] { ++dropped; }), EventFunctionPushMode{});
    EXPECT_EQ(host.Run(L"screenSpaceFin sub"), CommandResult::success);
    EXPECT_EQ(SpaceNames(), (std::vector<std::wstring>{L"vn_screenspace_main", L"menu"}));
    // With sub gone the menu is current again, so the base parser is the branch script that opened
    // it, which is also the top of the script stack.
    EXPECT_EQ(CParserMgr::GetInstance().BaseParser(), host.Top());
    host.Steps(2);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);

    EXPECT_EQ(host.Run(L"screenSpaceFin \"menu\""), CommandResult::success);
    // After the menu the main screenspace is current, and its base is the main script although the
    // branch script is still waiting.
    EXPECT_EQ(CParserMgr::GetInstance().BaseParser(), host.Main());
    // The last screenspace cannot be closed, even under its right name.
    EXPECT_EQ(host.Run(L"screenSpaceFin vn_screenspace_main"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) cannot pop vn_screen_space_main\n"), 1) << host.Log();
    EXPECT_EQ(SpaceNames(), (std::vector<std::wstring>{L"vn_screenspace_main"}));
}

// Four screenspaces stand on the stack. The second and third carry the free flag and go; first
// does not carry it and stays, so two names are left.
TEST(CmdHandlerScreenSpace, AReturnToMainReleasesOnlyTheFreedScreenspaces)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    host.Step();
    ASSERT_EQ(host.Run(L"screenSpaceStart first"), CommandResult::success);
    ASSERT_EQ(host.Run(L"screenSpaceStart second freeOnReturnToMain"), CommandResult::success);
    ASSERT_EQ(host.Run(L"screenSpaceStart third freeOnReturnToMain"), CommandResult::success);
    ASSERT_EQ(SpaceNames().size(), 4u);

    EXPECT_EQ(host.Run(L"script_fin_return_to_main"), CommandResult::success);
    EXPECT_EQ(SpaceNames(), (std::vector<std::wstring>{L"vn_screenspace_main", L"first"}));
}

// A rename works on the same screenspace object and keeps its earlier names as aliases. That is
// how objects made under an old name still find their screenspace.
TEST(CmdHandlerScreenSpace, OverwriteRenamesTheCurrentScreenspaceAndKeepsItsObjects)
{
    Testing::EntitiesHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.Run(L"screenSpaceStart menu"), CommandResult::success);
    ASSERT_EQ(host.Run(L"empty a 0 0 1"), CommandResult::success);
    // Kept to compare with the current screenspace after the rename: equal pointers mean it was
    // renamed in place and not replaced.
    const std::shared_ptr<Screenspace> menu = host.Sys().current_screenspace();

    EXPECT_EQ(host.Run(L"screenSpaceOverwrite \"menu_b\""), CommandResult::success);
    EXPECT_EQ(SpaceNames(), (std::vector<std::wstring>{L"vn_screenspace_main", L"menu_b"}));
    EXPECT_EQ(host.Sys().current_screenspace(), menu);
    sScreenspace& state = menu->GetState();
    EXPECT_EQ(state._aliases, (std::set<std::wstring>{L"menu", L"menu_b"}));
    // The screenspace's own location must follow the rename, or new objects would be looked for
    // under the old name.
    EXPECT_EQ(state.GetComponent<CLocation>().GetScreenspaceName(), L"menu_b");
    const std::shared_ptr<NObj> a = Testing::EntitiesHost::Obj(L"a");
    ASSERT_TRUE(a);
    // The object may hold either name. What matters is that its name is among the aliases, so the
    // test does not fix which one it is.
    EXPECT_TRUE(state._aliases.contains(a->GetAbstractState().GetComponent<CLocation>().GetScreenspaceName()));

    // The old name is free again, and closing goes by the new one.
    EXPECT_EQ(host.Run(L"screenSpaceFin menu"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.Run(L"screenSpaceFin menu_b"), CommandResult::success);
}

// The drawn counterpart of the alias check: an image is made under the name menu, the screenspace
// becomes menu_b, and the image must still appear in the frame.
TEST(CmdHandlerScreenSpace, ARenamedScreenspaceStillDrawsWhatWasMadeUnderItsOldName)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    Testing::EntitiesHost host;
    ASSERT_TRUE(host.StartEmpty());
    // Made after the start, because the viewport size is read from the running core, and after the
    // host, so it is destroyed first.
    const Testing::HostRenderers renderers(CoreHelper::CoreVars().viewport_size);
    ASSERT_TRUE(renderers.valid());

    ASSERT_EQ(host.Run(L"screenSpaceStart menu"), CommandResult::success);
    // Fetched, since the image file comes from the loader; drawing before it is there would show
    // an empty frame.
    ASSERT_EQ(host.RunFetched(L"cg back img.png 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"screenSpaceOverwrite menu_b"), CommandResult::success);
    host.Steps(2);
    const Image::Image2D frame = renderers.Frame();
    // The image stands at the top left, while the frame's rows count from the bottom, so row 25
    // from the top is height - 1 - 25. In a frame 180 high that is row 154.
    const std::uint8_t* p = frame.pixel(25, frame.size().y - 1 - 25);
    ASSERT_NE(p, nullptr);
    // The image's own green (40, 200, 90).
    EXPECT_NEAR(p[0], 40, 4);
    EXPECT_NEAR(p[1], 200, 4);
    EXPECT_NEAR(p[2], 90, 4);
}

// Each refusal is checked for more than its result: names, aliases, the length of the stack's
// history and the line of the menu's last state must all stay the same.
TEST(CmdHandlerScreenSpace, ARefusedOverwriteChangesNothing)
{
    Testing::ScriptHost host;
    host.WriteScript("other.txt", "wait 100000\n");
    ASSERT_TRUE(host.Start("script other.txt\n"));
    ASSERT_TRUE(host.StepUntil([&] { return host.Top() != host.Main(); })) << host.Log();
    // The id of a running script that did not open the menu. The menu is opened below for the main
    // script, so an overwrite from this id has to be refused.
    const int32_t other = host.Top()->unique_id;
    auto& stack = host.Sys().screenSpaceStack;

    // While only the main screenspace is open there is nothing that may be renamed.
    EXPECT_EQ(host.Run(L"screenSpaceOverwrite menu_b"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) cannot overwrite vn_screen_space_main\n"), 1) << host.Log();
    EXPECT_EQ(SpaceNames(), std::vector<std::wstring>{L"vn_screenspace_main"});

    ASSERT_EQ(host.Run(L"screenSpaceStart menu"), CommandResult::success);
    const std::shared_ptr<Screenspace> menu = host.Sys().current_screenspace();
    // A later line: any change now would be a new entry of the stack's history.
    host.Core().gamemode_triggerline += 10;
    const size_t entries = stack.getMap().size();
    // The line at which the menu's current state was stored; a state written at the later line
    // would change it.
    const int32_t stateLine = menu->GetStateCurLine();

    struct Refusal {
        std::wstring line;
        int32_t parser;
        const char* logged;
        // Most refusals are handled failures, so only the empty name gives its own result.
        CommandResult result = CommandResult::failure_error_handled;
    };
    // The first row fails for its script, the others run as the main script and fail for their
    // name. Renaming the menu to its own present name counts as already existing too.
    const Refusal refusals[] = {
        {L"screenSpaceOverwrite menu_b", other, "(error) attempting to overwrite screenspace from different script\n"},
        {L"screenSpaceOverwrite vn_screenspace_main", 0, "(error) screenspace: vn_screenspace_main already exists\n("},
        {L"screenSpaceOverwrite menu", 0, "(error) screenspace: menu already exists\n("},
        {L"screenSpaceOverwrite \"\"", 0, "(error) screenspace: the name cannot be empty\n",
         CommandResult::error_invalid_input},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(testing::PrintToString(r.line));
        host.ClearLog();
        EXPECT_EQ(SpaceRunAs(r.line, r.parser), r.result);
        EXPECT_EQ(host.LogCount(r.logged), 1) << host.Log();
        EXPECT_EQ(SpaceNames(), (std::vector<std::wstring>{L"vn_screenspace_main", L"menu"}));
        EXPECT_EQ(menu->GetState()._aliases, std::set<std::wstring>{L"menu"});
        EXPECT_EQ(stack.getMap().size(), entries);
        EXPECT_EQ(menu->GetStateCurLine(), stateLine);
    }
    // The same counts see the change of a line that passes.
    EXPECT_EQ(host.Run(L"screenSpaceOverwrite menu_b"), CommandResult::success);
    EXPECT_EQ(stack.getMap().size(), entries + 1);
    EXPECT_NE(menu->GetStateCurLine(), stateLine);
}

// Calls the command functions directly with a source id that no parser has, as only the main
// script with id 0 is running.
TEST(CmdHandlerScreenSpace, FinAndStartWithoutASourceParser)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    host.Step();
    ASSERT_EQ(host.Run(L"screenSpaceStart menu"), CommandResult::success);
    // No script behind the line (a key trigger of a script that has ended): start and overwrite
    // refuse, while closing still works.
    ParseInfo detached = ParseInfo::CreateFromLine(L"screenSpaceStart menu2");
    detached.source_parser_unique_id = 42;
    EXPECT_EQ(NCommands::Execute_screenSpaceStart(detached), CommandResult::failure_script_only);
    detached = ParseInfo::CreateFromLine(L"screenSpaceOverwrite menu2");
    detached.source_parser_unique_id = 42;
    EXPECT_EQ(NCommands::Execute_screenSpaceOverwrite(detached), CommandResult::failure_script_only);
    detached = ParseInfo::CreateFromLine(L"screenSpaceFin menu");
    detached.source_parser_unique_id = 42;
    // The refused lines before this must have left the menu on top, otherwise the close would not
    // match its name.
    EXPECT_EQ(NCommands::Execute_screenSpaceFin(detached), CommandResult::success);
    EXPECT_EQ(SpaceNames(), std::vector<std::wstring>{L"vn_screenspace_main"});
}

// The main script stands at index 0 and the script it calls at index 1, so each file checks itself
// against right and wrong numbers. Expected in order: 0 passes, -1 fails, 1 passes, 1.7 passes as
// its fraction is cut off to 1, and x is no number.
TEST(CmdHandlerScreenSpace, CheckScriptIndexComparesThePlaceOnTheScriptStack)
{
    Testing::ScriptHost host;
    host.WriteScript("sub.txt", "checkScriptIndex 1\ncheckScriptIndex 1.7\ncheckScriptIndex x\n");
    ASSERT_TRUE(host.Start("checkScriptIndex 0\ncheckScriptIndex -1\nscript sub.txt\nvar after = 1\n"));
    // Set up after the start and before the first step, so that it catches the result of every
    // checkScriptIndex line the scripts run.
    Testing::CommandResultRecorder recorder;
    recorder.Record(CCommandMgr::GetInstance().Commands().checkScriptIndex, &NCommands::Execute_checkScriptIndex);
    // The variable is set by the line after the branch call, so it exists only when sub.txt has
    // run all its checks and left.
    ASSERT_TRUE(host.StepUntil([&] { return host.VarText(L"after") == "1"; })) << host.Log();

    EXPECT_EQ(recorder.results,
              (std::vector<CommandResult>{CommandResult::success, CommandResult::failure_error_handled,
                                          CommandResult::success, CommandResult::success,
                                          CommandResult::error_invalid_input}));
    EXPECT_EQ(host.LogCount("(error) [Execute_CheckParserIndex] cur parser idx:0 (wanted idx:-1)\n("), 1)
        << host.Log();
    EXPECT_EQ(host.LogCount("invalid tokens: 'x' (word 1) should be a number: checkScriptIndex x"), 1) << host.Log();
    // Outside a script line (a key trigger) and in the editor it is refused before anything else.
    EXPECT_EQ(host.Run(L"checkScriptIndex 0"), CommandResult::failure_script_only);
    host.Core().gameplaymode = false;
    // The same line would also fail for having no script and for its index. The play-mode result
    // shows that this check comes before the other two.
    EXPECT_EQ(host.Run(L"checkScriptIndex -1"), CommandResult::failure_play_mode_only);
}

}  // namespace
}  // namespace zav
