#include "Code/00.Core/CoreHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Console.h"
#include "Support/DebugOutputCapture.h"
#include "Support/RecordingApp.h"

namespace zav {
namespace {

using Testing::DebugOutputCapture;
using Testing::RecordingApp;

// The names of the fields that do not hold their documented default.
std::vector<std::string> FieldsOffDefault(const CoreVariables& vars)
{
    // The comparisons are evaluated as the array is built, so each call judges the record as it is
    // at that moment. A new field needs a row here, or neither the first-use test nor the reset
    // test will notice it.
    const struct {
        const char* name;
        bool atDefault;
    } fields[] = {
        {"vsync", vars.vsync == false},
        {"novel_title", vars.novel_title.empty()},
        {"window_mode", vars.window_mode == 1},
        {"engineState", vars.engineState == EngineState::normal},
        {"core_thread_id", vars.core_thread_id.load() == std::thread::id()},
        {"check_frame_ids", vars.check_frame_ids == true},
        {"core_fixedupdate_frame_id", vars.core_fixedupdate_frame_id == -1},
        {"fixed_update_count", vars.fixed_update_count == 0},
        {"core_update_frame_id", vars.core_update_frame_id == -1},
        {"core_render_frame_id", vars.core_render_frame_id == -1},
        {"window_size", vars.window_size == CoreMath::Vector2i(0, 0)},
        {"app_type", vars.app_type.load() == 0},
        {"gameover", vars.gameover.load() == false},
        {"display_patch_source", vars.display_patch_source == true},
        {"draw_enabled", vars.draw_enabled == true},
        {"origin_default", vars.origin_default == CoreMath::Vector3f(0, 0, 0)},
        {"render_fps", vars.render_fps == 120},
        {"memory_auto_release_display_error", vars.memory_auto_release_display_error == true},
        {"gameplaymode", vars.gameplaymode.load() == true},
        {"gamemode_triggerline", vars.gamemode_triggerline == 0},
        {"use_mod_and_patch_folders", vars.use_mod_and_patch_folders.load() == true},
        {"project_folder", vars.project_folder.empty()},
    };
    std::vector<std::string> off;
    for (const auto& field : fields)
        if (!field.atDefault)
            off.push_back(field.name);
    return off;
}

// The threadsafe style runs the test binary again for the child instead of just forking, so the
// child does not inherit a record that an earlier test already created.
TEST(CoreVariablesDeathTest, TheFirstCallGivesTheDefaults)
{
    // The record is created on first use; a fresh process makes this call the first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An expectation failing inside the child would not reach the parent, so the result travels as
    // the exit code: 0 when the list is empty, 1 otherwise. The names go to stderr to show up in
    // the failure message.
    EXPECT_EXIT(
        {
            const auto off = FieldsOffDefault(CoreHelper::CoreVars());
            for (const auto& name : off)
                std::fprintf(stderr, "off default: %s\n", name.c_str());
            std::exit(off.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Puts values other than the defaults into a range of fields, then resets.
TEST(CoreVariablesTest, ResetRestoresEveryChangedField)
{
    CoreVariables& vars = CoreHelper::CoreVars();
    vars.vsync = true;
    vars.novel_title = L"title";
    vars.window_mode = 3;
    vars.engineState = EngineState::loading;
    vars.core_thread_id = std::this_thread::get_id();
    vars.core_update_frame_id = 41;
    vars.window_size = {800, 600};
    vars.app_type = 3;
    vars.gameover = true;
    vars.render_fps = 30;
    vars.gameplaymode = false;
    vars.use_mod_and_patch_folders = false;
    vars.project_folder = L"folder";

    CoreVariables& reset = CoreHelper::CoreVars(true);
    // The reset works in place: it returns the same object, so references taken earlier stay valid
    // and see the defaults.
    EXPECT_EQ(&reset, &vars);
    EXPECT_EQ(FieldsOffDefault(reset), std::vector<std::string>{});
}

TEST(CoreVariablesTest, VersionIsTheReleaseNumber)
{
    // The literal has to change together with the release number.
    EXPECT_EQ(CoreHelper::GetCoreVersion(), "17.5.0");
    EXPECT_FALSE(CoreHelper::IsCoreVersionTest());
}

class CoreHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreMgr::Create(&app);
        CoreMgr::GetInstance().vnstates.push_back(std::make_shared<VNState>());
    }
    void TearDown() override
    {
        CoreMgr::Destroy();
        // Tests here write to the core variables, which survive the core's destruction; without
        // this reset a changed vsync would leak into later tests.
        CoreHelper::CoreVars(true);
    }

    RecordingApp app;
    DebugOutputCapture debugger;
};

// An empty system variable leaves the decision to the core setting; a set one wins in both
// directions. For example, core true with system false gives false.
TEST_F(CoreHelperTest, VSyncFollowsTheSystemVariableOnceItHoldsAValue)
{
    const struct {
        bool core;
        std::optional<bool> system;
        bool expected;
    } cases[] = {
        {true, std::nullopt, true},
        {false, std::nullopt, false},
        {true, false, false},
        {false, true, true},
    };
    for (const auto& c : cases) {
        CoreHelper::CoreVars().vsync = c.core;
        CoreHelper::SysVars().vsync.setCurVal(c.system);
        EXPECT_EQ(CoreHelper::IsVSyncOn(), c.expected)
            << "core " << c.core << ", system " << (c.system ? (*c.system ? "true" : "false") : "empty");
    }
}

// Pushing copies the current state each time, and one revert goes all the way back to the bottom
// of the stack, from three states to one, not just one step.
TEST_F(CoreHelperTest, PushingTwoCopiesAndRevertingLeavesTheFirstState)
{
    std::ostringstream console;
    Console::Redirect logEcho(Console::Channel::debug, console);
    // Switched off beforehand so that the check after the revert can tell that reverting turns it
    // back on.
    CVNLayerMgr::Create()._enabled = false;
    const long checksBefore = FailedCheckCounts::Total();

    VNState& first = CoreHelper::CurVNState();
    first.pEntities->pBacklog = std::make_shared<NBacklog>();

    CoreHelper::PushVNStateCopy();
    VNState& copy = CoreHelper::CurVNState();
    ASSERT_NE(&copy, &first);
    // The copy gets its own variable record and entity set, but the set points to the same
    // objects. Changes to variables stay in the copy, while a change inside the backlog would be
    // seen by both.
    EXPECT_NE(copy.pSysVars, first.pSysVars);
    EXPECT_NE(copy.pEntities, first.pEntities);
    EXPECT_EQ(copy.pEntities->pBacklog, first.pEntities->pBacklog) << "the objects are shared";
    CoreHelper::SysVars().vsync.setCurVal(true);

    CoreHelper::PushVNStateCopy();
    EXPECT_EQ(CoreHelper::GetVNStateCount(), 3u);
    // The value was set in the first copy, so finding it here shows that the second push copied
    // the top of the stack and not the first state.
    EXPECT_EQ(CoreHelper::SysVars().vsync.getCurVal(), std::optional<bool>(true));

    CoreHelper::RevertVNState();
    EXPECT_EQ(CoreHelper::GetVNStateCount(), 1u);
    // The same address as before the pushes: the original state itself is back, not a copy with
    // equal contents. The reference to the first copy is not used from here on, as that state has
    // left the stack.
    EXPECT_EQ(&CoreHelper::CurVNState(), &first);
    EXPECT_EQ(CoreHelper::SysVars().vsync.getCurVal(), std::nullopt) << "the first state's record was never touched";
    EXPECT_TRUE(CVNLayerMgr::GetInstance()._enabled);
    EXPECT_EQ(FailedCheckCounts::Total(), checksBefore);
    EXPECT_EQ(app.Boxes().size(), 0u);
    CVNLayerMgr::Destroy();
}

TEST_F(CoreHelperTest, SysVarsWithoutAStateReportsOnceAndReturnsTheFallback)
{
    // The core stays alive and only its states go, which separates this case from the one without
    // any core.
    CoreMgr::GetInstance().vnstates.clear();
    const long before = FailedCheckCounts::Total();

    SysVars& fallback = CoreHelper::SysVars();
    EXPECT_EQ(FailedCheckCounts::Total() - before, 1);
    // A box the first time this check fails in the process, the debugger output after that.
    std::string reported = debugger.Text();
    // Which channel gets the report depends on whether an earlier test already failed this check,
    // so both are joined before searching.
    for (const auto& box : app.Boxes())
        reported += box.text;
    EXPECT_NE(reported.find("FAILED CHECK: SysVars_Exists() \n"), std::string::npos) << reported;
    EXPECT_NE(reported.find("FUNCTION:SysVars\n"), std::string::npos) << reported;

    // This call fails the check again, but the difference was already taken above, so it does not
    // disturb the count of 1.
    EXPECT_EQ(&CoreHelper::SysVars(), &fallback) << "one process-wide record";
    EXPECT_FALSE(CoreHelper::SysVars_Exists());
    EXPECT_EQ(CoreHelper::GetVNStateCount(), 0u);
}

// Uses no fixture, because the fixture would create the core whose absence is tested.
TEST(CoreHelperWithoutCoreTest, AccessorsReportOnceAndHandBackUsableStandIns)
{
    ASSERT_FALSE(CoreMgr::Exists());
    DebugOutputCapture debugger;

    const struct {
        const char* name;
        // Each entry must call its accessor exactly once, since the loop expects the total to rise
        // by 1. The App entry therefore keeps the reference and makes its five calls through it.
        void (*use)();
    } accessors[] = {
        {"SysVars", [] { EXPECT_FALSE(CoreHelper::SysVars().vsync.getCurVal().has_value()); }},
        {"CurVNState", [] { EXPECT_NE(CoreHelper::CurVNState().pSysVars, nullptr); }},
        {"Entities",
         [] { EXPECT_NE(CoreHelper::Entities().pRoot, nullptr) << "an entity set always has its root"; }},
        {"App",
         [] {
             CoreApp::MyAppAbstract& shell = CoreHelper::App();
             EXPECT_EQ(shell.GetAppType(), 0);
             EXPECT_FALSE(shell.setAppIcon());
             EXPECT_FALSE(shell.ShowNativeMessageBoxError("ignored"));
             EXPECT_FALSE(shell.hasInputFocus());
             EXPECT_EQ(shell.getWindowSize(), CoreMath::Vector2i());
         }},
    };
    for (const auto& accessor : accessors) {
        SCOPED_TRACE(accessor.name);
        debugger.Clear();
        const long before = FailedCheckCounts::Total();
        accessor.use();
        EXPECT_EQ(FailedCheckCounts::Total() - before, 1);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with the prefix. Clearing the capture on each round keeps the previous
        // accessor's report out of it.
        EXPECT_EQ(debugger.Text().rfind("(error) FAILED CHECK: ", 0), 0u) << debugger.Text();
    }
    // Without a core nothing is on the stack, and asking is no failure.
    const long before = FailedCheckCounts::Total();
    EXPECT_EQ(CoreHelper::GetVNStateCount(), 0u);
    EXPECT_FALSE(CoreHelper::SysVars_Exists());
    CoreHelper::CoreVars().vsync = true;
    // With no system variables to ask, the core setting decides, and this path must not raise a
    // failed check.
    EXPECT_TRUE(CoreHelper::IsVSyncOn());
    CoreHelper::CoreVars(true);
    EXPECT_EQ(FailedCheckCounts::Total(), before);
}

}  // namespace
}  // namespace zav
