/*
 * Tests the record of engine-wide settings: its defaults, its lookups, the clean-up done by Update
 * and the trimming of its histories. The scene supplies a core, and sys() gives the record of that
 * core's current state, which the static name getters read too. Most settings are tracked by
 * parser line, so a test sets the line, writes, often moves the line, calls Update and then looks
 * at the keys or lines that are left. The last part runs one table of tracked members through the
 * same two checks, outside play mode and in it.
 */
#include "Code/00.Core/SysVars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/ScreenspaceType.h"
#include "Code/88.Managers/ObjMgr/SceneFixture.h"
#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Support/ReportCapture.h"

namespace zav {
namespace {

using Testing::SceneFixture;

// Not added to the scene: the shared pointer held by the stack is enough to keep it alive.
std::shared_ptr<Screenspace> MakeScreenspace(const std::wstring& name)
{
    return std::make_shared<Screenspace>(NType::screenspace, name, Screenspace::Properties{});
}

// Names run from the bottom of the stack to the top, so the current screen space comes last.
// Reading the stack also trims it to the current line.
std::vector<std::wstring> StackNames(SysVars& sys)
{
    std::vector<std::wstring> names;
    for (const auto& screenspace : sys.screenSpaceStack.getCurVal())
        names.push_back(screenspace->getName());
    return names;
}

// Collected into an ordered set, so the comparison does not depend on how the map orders its keys.
template <typename Map>
std::set<std::wstring> KeysOf(const Map& map)
{
    std::set<std::wstring> keys;
    for (const auto& entry : map)
        keys.insert(entry.first);
    return keys;
}

// A core whose current engine state holds the record under test.
class SysVarsTest : public ::testing::Test {
protected:
    SysVars& sys() { return scene.sysVars(); }

    // The stack as the given screen spaces on top of "vn_screenspace_main".
    void SetStack(const std::vector<std::wstring>& above)
    {
        // Keeps the bottom screen space object that is already there. The stack must not be empty
        // here, since front() needs an element.
        SysVars::ScreenspaceStack stack{sys().screenSpaceStack.getCurVal().front()};
        for (const auto& name : above)
            stack.push_back(MakeScreenspace(name));
        // Written once, when complete, so the current line gets the whole stack as a single entry.
        sys().screenSpaceStack.setCurVal(stack);
    }

    SceneFixture scene;
};

// ---- Fresh record ----

TEST_F(SysVarsTest, FreshRecordHoldsItsDefaultsAndTheMainScreenspace)
{
    // Not the current state's record: pushing the main parser marks that one's main screen space.
    SysVars s;
    EXPECT_EQ(s.sysTextReadMethod, TextReadMethod::normal);
    EXPECT_EQ(s.sysTextSkipMethod, 1);
    EXPECT_FLOAT_EQ(s.default_walk_speed_ms_per_unit.getCurVal(), 100.0f);
    EXPECT_EQ(s.resourceTransitionDuration_ms.getCurVal(), 300);
    // The tween methods are compared as numbers, so renumbering the enum fails here as well as
    // changing a default.
    EXPECT_EQ(static_cast<int>(s.tweenMethodDefault.getCurVal()), 12);
    EXPECT_EQ(static_cast<int>(s.tweenMethodDefaultColour.getCurVal()), 3);
    EXPECT_EQ(static_cast<int>(s.tweenMethodDefaultCamera.getCurVal()), 3);
    EXPECT_EQ(s.textAutoWaitMethod.getCurVal(), TextAutoWaitMethod::on_text_newline);
    EXPECT_EQ(s.rollbackPointAutoAddMethod.getCurVal(), RollbackPointAutoAdd::none);
    EXPECT_EQ(s.rollbackPointsMax.getCurVal(), 0);
    EXPECT_EQ(s.textDrawMethod.getCurVal(), 0);

    ASSERT_TRUE(s.screen);
    EXPECT_EQ(s.screen->getName(), L"vn_screen");
    EXPECT_EQ(s.screen->getNType(), NType::screen);
    EXPECT_EQ(s.screen->source_parser_unique_id, -1);
    EXPECT_TRUE(s.screen->can_ignore_on_return_to_main);

    // The stack is the default, not a line's entry, so no line can revert it away.
    EXPECT_TRUE(s.screenSpaceStack.getMap().empty());
    EXPECT_EQ(StackNames(s), std::vector<std::wstring>{L"vn_screenspace_main"});
    const auto main = s.current_screenspace();
    ASSERT_TRUE(main);
    EXPECT_EQ(main, s.screenSpaceStack.getCurVal().back());
    EXPECT_EQ(main->getNType(), NType::screenspace);
    EXPECT_EQ(main->source_parser_unique_id, -1);
    EXPECT_FALSE(main->can_ignore_on_return_to_main);
    // The core's own record starts with the same stack, and the static getter reads that record,
    // not the local one.
    EXPECT_EQ(StackNames(sys()), std::vector<std::wstring>{L"vn_screenspace_main"});
    EXPECT_EQ(SysVars::GetCurrentScreenspaceName(), L"vn_screenspace_main");
}

TEST_F(SysVarsTest, UpdatePublishesTheTextAndVoiceSettingsOutsideTheHistory)
{
    const auto expectPublished = [this](double skip, double read, double voice) {
        const auto& vars = sys().user_vars.getCurVal().el;
        const std::pair<const wchar_t*, double> expected[] = {
            {L"vn_sysTextSkipMethod", skip}, {L"vn_sysTextReadMethod", read}, {L"vn_sysVoicePlayType", voice}};
        for (const auto& [name, number] : expected) {
            SCOPED_TRACE(NHelper::ws2s(name));
            const auto found = vars.find(name);
            // A failed ASSERT leaves only this lambda, which protects the dereference below; the
            // test itself goes on.
            ASSERT_NE(found, vars.end());
            EXPECT_EQ(found->second.range, VNVarRange::SYSTEM_NON_MODIFIABLE);
            EXPECT_DOUBLE_EQ(found->second.GetNumber(), number);
        }
    };

    sys().Update(0);
    expectPublished(1, 0, 0);
    // With no entry yet, the variables were put into the default value. The history stays empty,
    // so moving the line back cannot take them away.
    EXPECT_TRUE(sys().user_vars.getMap().empty());

    // A line's own variables: the published ones join its entry, and a script's value of the same
    // name is replaced, range and all.
    SysVars::UserVars lineVars;
    lineVars.el.insert_or_assign(L"a", VNVar(L"x", VNVarRange::DATA));
    lineVars.el.insert_or_assign(L"vn_sysTextReadMethod", VNVar(L"hacked", VNVarRange::DATA));
    sys().user_vars.setCurVal(lineVars);
    // This field and the next are plain members without a history, while the voice setting is
    // written for the current line.
    sys().sysTextSkipMethod = 0;
    sys().sysTextReadMethod = TextReadMethod::read_skip;
    sys().sysVoicePlayConfig.setCurVal({VoicePlayMethod::cut_on_new_voice, 200});

    sys().Update(0);
    // read_skip and cut_on_new_voice both have the number 2, and the skip method was set to 0 just
    // above.
    expectPublished(0, 2, 2);
    // Still one entry: Update changed the one written for this line and did not add its own. The
    // script's variable "a" is kept beside the published ones.
    EXPECT_EQ(sys().user_vars.getMap().size(), 1u);
    EXPECT_EQ(sys().user_vars.getCurVal().el.count(L"a"), 1u);
}

// ---- Accessors ----

TEST_F(SysVarsTest, ScreenspaceNamesFollowTheCurrentStack)
{
    // The stack allows the same name twice, but the name set folds it: four screen spaces give
    // three names.
    SetStack({L"b", L"b", L"menu"});
    EXPECT_EQ(SysVars::GetCurrentScreenspaceName(), L"menu");
    EXPECT_EQ(SysVars::GetCurrentScreenspaceNameSet(),
              (std::unordered_set<std::wstring>{L"vn_screenspace_main", L"b", L"menu"}));

    // A stack pushed at a later line is gone once the editor moves back before it.
    scene.lines.SetLine(3);
    SetStack({L"later"});
    scene.lines.SetLine(0);
    EXPECT_EQ(SysVars::GetCurrentScreenspaceName(), L"menu");
}

TEST_F(SysVarsTest, EmptyStackIsAFailedCheckAndNoScreenspace)
{
    sys().screenSpaceStack.setCurVal(SysVars::ScreenspaceStack{});
    Testing::ReportCapture report;
    // Besides the report the caller gets null, so the result has to be checked before use.
    EXPECT_EQ(sys().current_screenspace(), nullptr);
    EXPECT_EQ(report.Checks(), 1);
    EXPECT_GE(report.Count("!val.empty()"), 1);
    EXPECT_GE(report.Count("current_screenspace"), 1);
}

TEST(SysVarsWithoutCore, NamesAreEmptyAndNothingIsReported)
{
    // No scene is created in this test, so there is no current record. The static getters then
    // answer with empty results and report nothing.
    Testing::CheckCapture checks;
    EXPECT_EQ(SysVars::GetCurrentScreenspaceName(), L"");
    EXPECT_TRUE(SysVars::GetCurrentScreenspaceNameSet().empty());
    EXPECT_EQ(checks.Checks(), 0);
}

TEST_F(SysVarsTest, TextboxInUseIsFoundAmongTheTextboxKindsOnly)
{
    const auto textbox = scene.Add(L"tb", NType::textbox);
    const auto text = scene.Add(L"txt", NType::text);
    // An object that exists but is neither a textbox nor a text. Naming it gives null and one
    // logged error, while an unknown or empty name gives null silently.
    scene.Add(L"picture", NType::cg);
    ASSERT_TRUE(textbox && text);

    const struct {
        const wchar_t* name;
        NObj* expected;
        int kindErrors;
    } cases[] = {
        {L"tb", textbox.get(), 0},
        {L"txt", text.get(), 0},
        {L"picture", nullptr, 1},
        {L"nobody", nullptr, 0},
        {L"", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.name));
        sys().curUseTextboxName.setCurVal(c.name);
        // A new capture for each case, so an error logged for one name is not counted for the
        // next.
        Testing::LogCapture log;
        EXPECT_EQ(sys().GetCurrentScreenspaceObj().get(), c.expected);
        EXPECT_EQ(log.Count("already belongs to an object of another kind"), c.kindErrors);
        // Returns the name as it was set, even when no usable object answers to it.
        EXPECT_EQ(sys().curUseTextareaName(), c.name);
    }
}

// ---- Pruning table ----

TEST_F(SysVarsTest, KeyTriggersAndInputLocksOfPoppedScreenspacesGoInPlace)
{
    scene.lines.SetLine(1);
    SetStack({L"c", L"b"});
    SysVars::KeyTable table;
    table[L"space"][KeyState::down] = {L"jump", L"main.txt:1"};
    auto& triggers = sys().keyTriggers.getCurValMod().map();
    auto& locks = sys().input_locked.getCurValMod().map();
    for (const wchar_t* name : {L"vn_screenspace_main", L"c", L"b"}) {
        triggers[name] = table;
        locks[name] = true;
    }

    // The pop and the next step come at later lines: pruning must not add entries of its own.
    scene.lines.SetLine(2);
    SetStack({L"c"});
    scene.lines.SetLine(3);
    sys().Update(0);

    const std::set<std::wstring> kept{L"vn_screenspace_main", L"c"};
    EXPECT_EQ(KeysOf(sys().keyTriggers.getCurVal().map()), kept);
    EXPECT_EQ(KeysOf(sys().input_locked.getCurVal().map()), kept);
    EXPECT_EQ(sys().keyTriggers.getCurVal().map().at(L"c").at(L"space").at(KeyState::down).trigger_function, L"jump");
    EXPECT_EQ(sys().keyTriggers.getMap().size(), 1u);
    EXPECT_EQ(sys().input_locked.getMap().size(), 1u);
}

TEST_F(SysVarsTest, TouchFilterRangeIsRebuiltOnlyWhenItsCountDiffersFromTheStack)
{
    // In the first case "b" stays although it is not on the stack, because two entries match two
    // names. With main alone, one name against two entries starts the rebuild and "b" goes. With
    // three names the rebuild keeps both entries, but adds none for "c".
    const struct {
        const char* name;
        std::vector<std::wstring> above;
        std::set<std::wstring> kept;
    } cases[] = {
        // Two entries, two names: nothing is compared beyond the counts.
        {"main and c", {L"c"}, {L"vn_screenspace_main", L"b"}},
        {"main alone", {}, {L"vn_screenspace_main"}},
        {"main, b and c", {L"b", L"c"}, {L"vn_screenspace_main", L"b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetStack(c.above);
        // Written anew for each case, since the update before it may have removed an entry.
        sys().touchFilterRange.setCurVal({{L"vn_screenspace_main", TouchFilterRange::accept_all},
                                          {L"b", TouchFilterRange::accept_topmost_only}});
        sys().Update(0);
        EXPECT_EQ(KeysOf(sys().touchFilterRange.getCurVal()), c.kept);
    }
}

TEST_F(SysVarsTest, ButtonGroupsWithoutNamesAreDropped)
{
    sys().btn_wait_group_prefixes.setCurVal({
        {L"menu_", {L"menu_", false, {L"menu_start", L"menu_quit"}}},
        {L"done_", {L"done_", true, {}}},
        {L"yes_", {L"yes_", false, {L"yes_1"}}},
    });
    sys().Update(0);
    // Only the group with no names left goes. The flag does not decide it in this data: the
    // dropped group has true, the two kept ones false.
    EXPECT_EQ(KeysOf(sys().btn_wait_group_prefixes.getCurVal()), (std::set<std::wstring>{L"menu_", L"yes_"}));
    EXPECT_EQ(sys().btn_wait_group_prefixes.getCurVal().at(L"menu_").names.size(), 2u);
}

// ---- History ----

// Every line-tracked member: a way to write it for the current line and the lines of its history.
struct TrackedMember {
    const char* name;
    std::function<void(SysVars&)> write;
    // Looks at the history through getMap, which does not trim, so checking a member leaves its
    // stale entries in place.
    std::function<std::set<int32_t>(const SysVars&)> lines;
};

template <typename Map>
std::set<int32_t> LinesOf(const Map& history)
{
    std::set<int32_t> lines;
    for (const auto& entry : history)
        lines.insert(entry.first);
    return lines;
}

// getCurValMod adds an entry for the current line by copying the value in effect, so a member of
// any type can be written without a sample value. The member's name becomes the label shown when a
// check fails.
#define TRACKED(member)                                                         \
    TrackedMember                                                               \
    {                                                                           \
        #member, [](SysVars& s) { s.member.getCurValMod(); },                   \
            [](const SysVars& s) { return LinesOf(s.member.getMap()); }         \
    }

// The list is written out by hand: a tracked member added to the record is not covered by the
// history tests until it is named here. It is built on the first call and shared afterwards.
const std::vector<TrackedMember>& AllTrackedMembers()
{
    static const std::vector<TrackedMember> members{
        TRACKED(title_suffix), TRACKED(sysMsgboxScript), TRACKED(errorOnNoCommandMatch),
        TRACKED(errorOnSameLayerObjects), TRACKED(mouseCursorAutoHide_ms), TRACKED(render_fps_script_defined),
        TRACKED(update_fps_max_mode), TRACKED(releaseUnusedMemoryAutoBound), TRACKED(windowClearColour),
        TRACKED(clear), TRACKED(vsync), TRACKED(allow_render), TRACKED(use_depth_test),
        TRACKED(object_sort_by_camera_z), TRACKED(object_sort_on_camera_to_front), TRACKED(light_mode),
        TRACKED(render_filter_from_obj), TRACKED(shader_auto_applied), TRACKED(autoApplyMask),
        TRACKED(collision_filter_from_obj), TRACKED(run_physics), TRACKED(physics_entry_allowance),
        TRACKED(default_walk_speed_ms_per_unit), TRACKED(screenSpaceStack), TRACKED(prevent_scripts_under_unique_id),
        TRACKED(scripts_to_prevent_load), TRACKED(keyTriggers), TRACKED(input_locked), TRACKED(keyTriggersActive),
        TRACKED(btn_wait_group_prefixes), TRACKED(touchFilterRange), TRACKED(sysVoicePlayConfig),
        TRACKED(voiceAutoRes), TRACKED(bgmAutoContinue), TRACKED(logAmplitude), TRACKED(resourceTransitionDuration_ms),
        TRACKED(tweenMethodDefault), TRACKED(tweenMethodDefaultColour), TRACKED(tweenMethodDefaultCamera),
        TRACKED(imageDefaultQuality), TRACKED(customTextures), TRACKED(animationRes), TRACKED(macros),
        TRACKED(commandMacros), TRACKED(stringMacros), TRACKED(backlog_showing), TRACKED(backlog_current_speaker),
        TRACKED(backlog_new_page_prefix), TRACKED(backlog_button_offset_voice), TRACKED(backlog_button_offset_jump),
        TRACKED(backlog_overwrite_playing_voices), TRACKED(backlog_jump_active), TRACKED(curBacklogUseTextboxName),
        TRACKED(curUseTextboxName), TRACKED(textDrawMethod), TRACKED(textExplicitClear),
        TRACKED(textOverflowAutoWait), TRACKED(textAutoWaitMethod), TRACKED(textAutoNewline),
        TRACKED(restoreReadOnContinue), TRACKED(events), TRACKED(save_text_method), TRACKED(noSaveRange),
        TRACKED(noSaveScreenshotRange), TRACKED(rollbackPointAutoAddMethod), TRACKED(rollbackPointsMax),
        TRACKED(user_vars),
    };
    return members;
}

#undef TRACKED

// Their readers trim these when they read them; the per-frame step leaves them alone.
const std::set<std::string> kTrimmedByReader{"vsync", "tweenMethodDefaultCamera", "textExplicitClear"};

class SysVarsHistoryTest : public SysVarsTest {
protected:
    // Every member written at lines 5 and 12, outside play mode.
    void WriteEveryMemberAt5And12()
    {
        // The lines must go upwards. Writing at 5 after 12 would trim the entry for 12 first.
        for (const int32_t line : {5, 12}) {
            scene.lines.SetLine(line);
            for (const auto& member : AllTrackedMembers())
                member.write(sys());
        }
        // Confirms that both entries exist before a test moves the line, so a missing 12 later on
        // is known to come from trimming.
        for (const auto& member : AllTrackedMembers())
            ASSERT_EQ(member.lines(sys()), (std::set<int32_t>{5, 12})) << member.name;
    }
};

TEST_F(SysVarsHistoryTest, MovingBackTrimsEveryMemberButThoseTrimmedByTheirReaders)
{
    WriteEveryMemberAt5And12();
    scene.lines.SetLine(10);
    sys().Update(0);

    for (const auto& member : AllTrackedMembers()) {
        SCOPED_TRACE(member.name);
        const std::set<int32_t> lines = member.lines(sys());
        // Reading the first or last element of an empty set is undefined, so the test stops here
        // if nothing is left.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(*lines.begin(), 5);
        if (kTrimmedByReader.count(member.name) != 0)
            EXPECT_EQ(*lines.rbegin(), 12);
        else
            EXPECT_LE(*lines.rbegin(), 10);
    }
}

TEST_F(SysVarsHistoryTest, InPlayModeUpdateNeverShortensAHistory)
{
    WriteEveryMemberAt5And12();
    // Switched on only after the writes. In play mode both writes would be keyed by the trigger
    // line plus one, 4 + 1 = 5, and there would be no entry for 12.
    scene.lines.SetGameplayMode(true, 4);
    scene.lines.SetLine(10);
    sys().Update(0);

    for (const auto& member : AllTrackedMembers()) {
        SCOPED_TRACE(member.name);
        const std::set<int32_t> lines = member.lines(sys());
        // Asks only that both old entries are still there, so one added by the update does no
        // harm.
        EXPECT_TRUE(lines.count(5) == 1 && lines.count(12) == 1);
    }
}

// ---- Per-screen-space value ----

TEST(ScreenspaceTypeBool, DefaultOnlyWhileNoScreenspaceIsCurrent)
{
    // Built before any scene exists, so there is no current screen space and value() falls back to
    // the default, true.
    ScreenspaceType<bool> locked(true);
    {
        // The inner scope ends this capture before the scene is created, so it covers only the
        // read without a core.
        Testing::CheckCapture checks;
        EXPECT_TRUE(locked.value());
        EXPECT_EQ(checks.Checks(), 0);
    }

    SceneFixture scene;
    // A screen space's first read gives bool's zero value, not the default.
    EXPECT_FALSE(locked.value());
    // The read itself added a key for the current screen space, so even looking at the value makes
    // the map grow.
    EXPECT_EQ(KeysOf(locked.map()), (std::set<std::wstring>{L"vn_screenspace_main"}));
    // value() returns a reference to the current screen space's own entry, so the assignment is
    // stored under its name.
    locked.value() = true;
    EXPECT_TRUE(locked.value());
    EXPECT_TRUE(locked.defaultValue());
}

}  // namespace
}  // namespace zav
