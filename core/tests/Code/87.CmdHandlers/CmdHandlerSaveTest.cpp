// The save, load and rollback commands: their tokens, results and the files and variables they
// touch (what a save and a load do is the save-game manager's tests, 88.Managers/GameStateMgr).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/FontGame.h"
#include "Support/ScriptHost.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"

namespace zav {
namespace {

using Testing::ScriptHost;

// Starts the script and leaves it standing at its wait, or at whatever the given script stops on,
// so that the lines a test runs meet a live main script that has not ended. Returns false if the
// script could not start; the font manager is made only after a good start.
bool StartWaiting(ScriptHost& host, const std::string& script = "wait 10000\n")
{
    if (!host.Start(script))
        return false;
    // The headless host leaves fonts to the text commands; the engine game ends it.
    if (!CFontMgr::Exists())
        CFontMgr::Create();
    host.Steps(3);
    return true;
}

// The cases run in order on one host and lean on each other: slots 4 and 6 are saved beforehand,
// and a refused line is checked against the value that an earlier line set. Keep the order when
// adding a case.
TEST(CmdHandlerSave, ResultsAndEffectsOfTheCommands)
{
    struct Case {
        const wchar_t* line;
        CommandResult result;
        // Run after the line to look at what it changed; a null one means that only the result is
        // compared.
        std::function<void(ScriptHost&)> check;
    };
    const auto exists = [](ScriptHost& host, const char* file) { return host.engine.user.Read(file).has_value(); };
    // Some rows explain themselves only by their numbers. 258 does not fit in one byte, and the
    // expected method is its low byte, 258 - 256 = 2. Slot 6 has no picture and is still deleted
    // with success, while slot 7 has no save at all and fails without an error. The path with ../
    // must leave the settings file where it is. The pattern [ is no valid regular expression, so
    // noSaveRange must keep ^tmp_.* from the row before.
    const Case cases[] = {
        {L"load 5", CommandResult::failure_no_error, nullptr},
        {L"load x", CommandResult::error_invalid_input, nullptr},
        {L"quickLoad", CommandResult::success, nullptr},
        {L"savedelete 4", CommandResult::success,
         [&](ScriptHost& host) {
             EXPECT_FALSE(exists(host, "SaveData/saveslot4.xml"));
             EXPECT_FALSE(exists(host, "SaveData/saveslot4.png"));
         }},
        {L"savedelete 6", CommandResult::success,
         [&](ScriptHost& host) { EXPECT_FALSE(exists(host, "SaveData/saveslot6.xml")); }},
        {L"savedelete 7", CommandResult::failure_no_error, nullptr},
        {L"savedelete abc", CommandResult::error_invalid_input, nullptr},
        {L"savedelete ../../Config/settings", CommandResult::error_invalid_input,
         [&](ScriptHost& host) { EXPECT_TRUE(exists(host, "Config/settings.xml")); }},
        {L"quickSave 320 x", CommandResult::error_invalid_input, nullptr},
        {L"quickSave 5000 10", CommandResult::error_invalid_input, nullptr},
        {L"rollback_point_AutoAdd 258", CommandResult::success,
         [](ScriptHost& host) {
             EXPECT_EQ(host.Sys().rollbackPointAutoAddMethod.getCurVal(), static_cast<RollbackPointAutoAdd>(2));
         }},
        {L"rollback_point_AutoAdd x", CommandResult::error_invalid_input, nullptr},
        {L"rollback_points_max 3", CommandResult::success,
         [](ScriptHost& host) { EXPECT_EQ(host.Sys().rollbackPointsMax.getCurVal(), 3); }},
        {L"saveTextMethod 5", CommandResult::success,
         [](ScriptHost& host) { EXPECT_EQ(static_cast<int>(host.Sys().save_text_method.getCurVal()), 5); }},
        {L"noSaveRange ^tmp_.*", CommandResult::success,
         [](ScriptHost& host) { EXPECT_EQ(host.Sys().noSaveRange.getCurVal(), L"^tmp_.*"); }},
        {L"noSaveRange [", CommandResult::error_invalid_input,
         [](ScriptHost& host) { EXPECT_EQ(host.Sys().noSaveRange.getCurVal(), L"^tmp_.*"); }},
        {L"noSaveSSRange [", CommandResult::error_invalid_input, nullptr},
        {L"noSaveSSRange ^hud$", CommandResult::success,
         [](ScriptHost& host) { EXPECT_EQ(host.Sys().noSaveScreenshotRange.getCurVal(), L"^hud$"); }},
        {L"waitSaveDataFetch a b", CommandResult::failure_no_error, nullptr},
        {L"rollback", CommandResult::success, nullptr},
        {L"rollback_point", CommandResult::success,
         [](ScriptHost&) { EXPECT_EQ(CGameStateMgr::GetInstance().RollbackCheckpoints().size(), 1u); }},
        {L"rollback_points_clear", CommandResult::success,
         [](ScriptHost&) { EXPECT_TRUE(CGameStateMgr::GetInstance().RollbackCheckpoints().empty()); }},
    };
    ScriptHost host;
    ASSERT_TRUE(StartWaiting(host));
    ASSERT_EQ(host.RunAll({L"save 4", L"save 6"}), CommandResult::success);
    // The saves are written in the background; without this wait the savedelete rows could run
    // before their files exist.
    host.AwaitSaveWrites();
    // Gives slot 4 a picture beside its save, so the first savedelete row can show that both files
    // go.
    host.engine.user.Write("SaveData/saveslot4.png", "picture");
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        // Clears the log for each row, so a failing row's log holds only its own output.
        host.ClearLog();
        EXPECT_EQ(host.Run(c.line), c.result);
        if (c.check)
            c.check(host);
    }
    // An empty quick slot is no failure and says nothing.
    host.ClearLog();
    // Both quickSave rows were refused, so the quick slot is still empty here.
    EXPECT_EQ(host.Run(L"quickLoad"), CommandResult::success);
    EXPECT_EQ(host.Log().find("(error)"), std::string::npos) << host.Log();
}

// The same lines that work in play mode must give the play-mode result in an editor host, whether
// or not a slot exists, so no save is prepared.
TEST(CmdHandlerSave, ThePlayModeCommandsAreRefusedInTheEditor)
{
    ScriptHost host(ScriptHost::Options::ForEditor());
    ASSERT_TRUE(StartWaiting(host));
    for (const wchar_t* line : {L"deleteglobalinfo", L"save 1", L"load 1", L"savedelete 1", L"quickSave 1 1",
                                L"quickLoad", L"screenshot"}) {
        SCOPED_TRACE(NHelper::ws2s(line));
        EXPECT_EQ(host.Run(line), CommandResult::failure_play_mode_only);
    }
    // The rollback commands do nothing there and succeed.
    EXPECT_EQ(host.Run(L"rollback_point"), CommandResult::success);
    EXPECT_EQ(host.Run(L"rollback"), CommandResult::success);
    // Success alone would not show that rollback_point did nothing; the empty list does.
    EXPECT_TRUE(CGameStateMgr::GetInstance().RollbackCheckpoints().empty());
}

// Shows one two-line text, saves it and reads the text attribute back from the save file. Method 0
// is expected to join the lines with a space, method 5 to keep the line break.
TEST(CmdHandlerSave, SaveTextMethodDecidesWhetherTheSavedTextKeepsItsLineBreaks)
{
    // A new host for each method, so the second save cannot pick up the first one's text or
    // setting.
    for (const auto& [method, expected] : {std::pair{L"0", "one two"}, std::pair{L"5", "one\ntwo"}}) {
        ScriptHost host;
        host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        // The doubled backslashes reach the script as the two characters \n and \w. The script
        // turns \n into a real line break in the box, which is what the wait below compares with.
        ASSERT_TRUE(StartWaiting(host, "textbox msg 10 10 81 300 100 DejaVuSans.ttf 16\n"
                                       "useTextbox msg\n"
                                       "\"one\\ntwo\\w\n"));
        // The font comes from the loader's worker: the line stands in the box only once it is there,
        // however many steps that takes.
        ASSERT_TRUE(host.StepUntil([] {
            // The lookup gives null until the textbox line has run, so the pointer is tested
            // before its state is read.
            const auto box = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
            return box && box->GetState().getString() == L"one\ntwo";
        })) << host.Log();
        // The method must be set before the save, as it decides what that save writes.
        ASSERT_EQ(host.Run(std::wstring(L"saveTextMethod ") + method), CommandResult::success);
        ASSERT_EQ(host.Run(L"save 1"), CommandResult::success) << host.Log();
        host.AwaitSaveWrites();
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(host.engine.user.Read("SaveData/saveslot1.xml").value_or("").c_str()));
        // pugixml by default turns a raw line break inside an attribute into a space when it
        // parses. The break expected for method 5 therefore survives only if the save wrote it as
        // a character reference.
        EXPECT_EQ(std::string(doc.child("Info").attribute("text").value()), expected);
    }
}

// Counts the points at two moments: while the first line waits, and after two clicks have led to
// the second line's wait. The text has two waits, so two points are expected in all.
TEST(CmdHandlerSave, WithRollbackPointAutoAddEachTextWaitAddsOnePoint)
{
    ScriptHost host;
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
    ASSERT_TRUE(StartWaiting(host, "textbox msg 10 10 81 300 100 DejaVuSans.ttf 16\n"
                                   "useTextbox msg\n"
                                   "rollback_point_AutoAdd 1\n"
                                   "\"one\\w\n"
                                   "\"two\\w\n"));
    const auto points = [] { return CGameStateMgr::GetInstance().RollbackCheckpoints().size(); };
    // The font comes from the loader's worker: the first wait comes when it is there.
    ASSERT_TRUE(host.StepUntil([&] { return points() > 0; })) << host.Log();
    // Standing at the same wait for many steps must not add more points: the count goes by waits,
    // not by steps.
    host.Steps(20);
    EXPECT_EQ(points(), 1u);
    // The first click shows the flowing text whole, the second reads on.
    for (int click = 0; click < 2; ++click) {
        host.Run(L"continueRead");
        host.Steps(20);
    }
    EXPECT_EQ(points(), 2u) << host.Log();
}

// A text line's own rollback point holds the line in the backlog with its jump point: rolling back to
// it through that jump point gives the backlog as the reader saw it at the line, nothing pending.
TEST(CmdHandlerSave, RollingBackToALinesPointGivesTheBacklogAsItStoodAtTheLine)
{
    // Declared before the host so that it outlives it: locals are destroyed in reverse order, and
    // the host must not lose its context while it shuts down.
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    ScriptHost::Options options;
    options.appType = 1;
    ScriptHost host(options);
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
    ASSERT_TRUE(StartWaiting(host, "textbox msg 10 10 81 300 100 DejaVuSans.ttf 16\n"
                                   "useTextbox msg\n"
                                   "textbox log 10 120 82 300 200 DejaVuSans.ttf 16\n"
                                   "backlogConfig log\n"
                                   "backlogNewPagePrefix \\n\n"
                                   "rollback_point_AutoAdd 1\n"
                                   "\"one\\w\n"
                                   "\"two\\w\n"));
    // A reference to the pointer held by the entities, not a copy, so it should not be relied on
    // once a rollback has restored the state.
    const std::shared_ptr<NBacklog>& backlog = CoreHelper::Entities().pBacklog;
    ASSERT_TRUE(backlog);
    const auto points = [] { return CGameStateMgr::GetInstance().RollbackCheckpoints().size(); };
    ASSERT_TRUE(host.StepUntil([&] { return points() > 0; })) << host.Log();
    for (int click = 0; click < 2; ++click) {
        host.Run(L"continueRead");
        host.Steps(20);
    }
    // Both lines must be in the backlog with a jump point each before the rollback, or the shorter
    // list afterwards would prove nothing.
    ASSERT_EQ(backlog->GetLines(), (std::vector<std::wstring>{L"one", L"two"}));
    // Copied by value on purpose: the point's name is needed for the rollback and again for the
    // checks after it, when the backlog itself has changed.
    const std::map<int32_t, std::wstring> jumps = backlog->GetJumpPoints();
    ASSERT_EQ(jumps.size(), 2u);
    EXPECT_FALSE(backlog->HasJumpToInsert());

    // Jump points are keyed by line index, so 0 is the line "one", and its value is the name of
    // the rollback point to go to.
    ASSERT_TRUE(CGameStateMgr::GetInstance().rollback_to_point(jumps.at(0)));
    host.Steps(2);
    // Read from the entities again instead of using the reference taken before the rollback.
    const std::shared_ptr<NBacklog>& restored = CoreHelper::Entities().pBacklog;
    EXPECT_EQ(restored->GetLines(), (std::vector<std::wstring>{L"one"}));
    EXPECT_EQ(restored->GetJumpPoints(), (std::map<int32_t, std::wstring>{{0, jumps.at(0)}}));
    EXPECT_FALSE(restored->HasJumpToInsert());
    // The point is there again for the same jump.
    ASSERT_EQ(points(), 1u);
    EXPECT_EQ(CGameStateMgr::GetInstance().RollbackCheckpoints().front().name, jumps.at(0));
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

// Keys bound to the quick slot, as the sample game binds them: the load replaces the parser manager
// that runs the key's line, and the keys pressed before the save do not run again after the load.
TEST(CmdHandlerSave, KeysSaveToAndLoadFromTheQuickSlotOnceEach)
{
    for (const int appType : {3, 1}) {
        SCOPED_TRACE(appType);
        zav::Test::GlContext gl;
        ASSERT_TRUE(gl.valid()) << gl.error();
        ScriptHost::Options options;
        options.appType = appType;
        ScriptHost host(options);
        // The variable loads starts at 0 and the after-load event adds one, so it tells whether
        // that event ran. The long wait keeps the main script alive while the keys are pressed.
        ASSERT_TRUE(StartWaiting(host, "keyDown f5 \"quickSave 32 18\"\nkeyDown f9 quickLoad\nvar loads = 0\n"
                                       "event load after \"var loads = loads + 1\"\nwait 100000\n"));
        // The quick save takes a 32 by 18 picture, which needs real renderers; 320 by 180 has the
        // same shape, ten times as large.
        const Testing::HostRenderers renderers({320, 180});
        ASSERT_TRUE(renderers.valid());
        host.Shell().windowSize = {320, 180};
        // One whole key press: down, two steps for the bound line to run, up, then five steps for
        // the save or load to finish. Without the release the key would stay down for the
        // following steps.
        const auto press = [&host](const wchar_t* key) {
            CInputMgr::GetInstance().UpdateZavKeyState(key, TriggerKeyState::down);
            host.Steps(2);
            CInputMgr::GetInstance().UpdateZavKeyState(key, TriggerKeyState::up);
            host.Steps(5);
        };
        press(L"f5");
        EXPECT_EQ(host.LogCount("SAVE STARTED"), 1);
        press(L"f9");
        // The log is not cleared in this test, so the counts are totals since the start.
        EXPECT_EQ(host.LogCount("LOAD COMPLETE"), 1);
        EXPECT_EQ(host.VarText(L"loads"), "1");
        // More steps after the load give a leftover f5 the chance to run again. The save count
        // must still be 1, not 2.
        host.Steps(10);
        EXPECT_EQ(host.LogCount("SAVE STARTED"), 1);
        EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
    }
}

}  // namespace
}  // namespace zav
