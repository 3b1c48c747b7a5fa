/*
 * Runs the core-state clear against line-tracked variables and checks which go back to their
 * defaults, in what order and under which history key, and which are left alone. Tables of
 * type-erased entries let one loop read the history of variables of different types and hook their
 * changes. The hooks and those of a pre-filled collision manager write to one shared log, so the
 * order of the whole clear can be compared as a list of names. Each test moves the script line,
 * writes values, moves on, clears, then looks at the current values and the recorded entries.
 */
#include "Code/00.Core/ClearCoreState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Support/CheckCapture.h"
#include "Support/LineTrackFixture.h"
#include "Support/RecordingApp.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::LineTrackFixture;
using Testing::RecordingApp;

using Keys = std::vector<int32_t>;
using ChangeLog = std::vector<std::string>;

// One system variable reached by its name: the lines of its history, and a hook on its changes.
struct Member {
    // Also serves as the label in the change log. The hook keeps the pointer and not a copy, so
    // the text has to outlive the hook; the tables pass string literals.
    const char* name;
    Keys (*keys)(SysVars&);
    // Replaces the variable's change hook with one that appends the label. The log is held by
    // reference and must live as long as the hook can fire.
    void (*listen)(SysVars&, ChangeLog&, const char*);
};

// Taking the member pointer as a template argument leaves the lambdas without captures, which is
// what lets them convert to the plain function pointers in Member, whatever type the variable
// holds.
template <auto M>
Member MemberOf(const char* name)
{
    return {name,
            [](SysVars& vars) {
                Keys keys;
                // The history is an ordered map from line to value, so the keys come out ascending
                // and can be compared with a literal list. A variable that was never written gives
                // an empty list, since the default is not an entry.
                for (const auto& entry : (vars.*M).getMap())
                    keys.push_back(entry.first);
                return keys;
            },
            [](SysVars& vars, ChangeLog& log, const char* label) {
                (vars.*M)._onChange = [&log, label] { log.push_back(label); };
            }};
}

// The clear's two lists, in their order.
const std::vector<Member>& RestoredBeforeColliders()
{
    // The order matters here: the first test expects the change log to follow it entry by entry. A
    // variable added to the clear needs its line at the same position.
    static const std::vector<Member> members{
        MemberOf<&SysVars::update_fps_max_mode>("update_fps_max_mode"),
        MemberOf<&SysVars::use_depth_test>("use_depth_test"),
        MemberOf<&SysVars::object_sort_by_camera_z>("object_sort_by_camera_z"),
        MemberOf<&SysVars::object_sort_on_camera_to_front>("object_sort_on_camera_to_front"),
        MemberOf<&SysVars::light_mode>("light_mode"),
        MemberOf<&SysVars::render_filter_from_obj>("render_filter_from_obj"),
        MemberOf<&SysVars::shader_auto_applied>("shader_auto_applied"),
        MemberOf<&SysVars::autoApplyMask>("autoApplyMask"),
        MemberOf<&SysVars::collision_filter_from_obj>("collision_filter_from_obj"),
        MemberOf<&SysVars::run_physics>("run_physics"),
        MemberOf<&SysVars::physics_entry_allowance>("physics_entry_allowance"),
    };
    return members;
}

const std::vector<Member>& RestoredAfterColliders()
{
    static const std::vector<Member> members{
        MemberOf<&SysVars::voiceAutoRes>("voiceAutoRes"),
        MemberOf<&SysVars::logAmplitude>("logAmplitude"),
        MemberOf<&SysVars::resourceTransitionDuration_ms>("resourceTransitionDuration_ms"),
        MemberOf<&SysVars::tweenMethodDefault>("tweenMethodDefault"),
        MemberOf<&SysVars::tweenMethodDefaultColour>("tweenMethodDefaultColour"),
        MemberOf<&SysVars::tweenMethodDefaultCamera>("tweenMethodDefaultCamera"),
        MemberOf<&SysVars::imageDefaultQuality>("imageDefaultQuality"),
        MemberOf<&SysVars::customTextures>("customTextures"),
        MemberOf<&SysVars::animationRes>("animationRes"),
        MemberOf<&SysVars::macros>("macros"),
        MemberOf<&SysVars::commandMacros>("commandMacros"),
        MemberOf<&SysVars::stringMacros>("stringMacros"),
        MemberOf<&SysVars::textOverflowAutoWait>("textOverflowAutoWait"),
        MemberOf<&SysVars::textAutoWaitMethod>("textAutoWaitMethod"),
        MemberOf<&SysVars::textAutoNewline>("textAutoNewline"),
        MemberOf<&SysVars::rollbackPointAutoAddMethod>("rollbackPointAutoAddMethod"),
        MemberOf<&SysVars::rollbackPointsMax>("rollbackPointsMax"),
    };
    return members;
}

// A sample of the members the clear leaves alone.
const std::vector<Member>& Kept()
{
    static const std::vector<Member> members{
        MemberOf<&SysVars::title_suffix>("title_suffix"),
        MemberOf<&SysVars::releaseUnusedMemoryAutoBound>("releaseUnusedMemoryAutoBound"),
        MemberOf<&SysVars::vsync>("vsync"),
        MemberOf<&SysVars::windowClearColour>("windowClearColour"),
        MemberOf<&SysVars::allow_render>("allow_render"),
        MemberOf<&SysVars::default_walk_speed_ms_per_unit>("default_walk_speed_ms_per_unit"),
        MemberOf<&SysVars::screenSpaceStack>("screenSpaceStack"),
        MemberOf<&SysVars::keyTriggersActive>("keyTriggersActive"),
        MemberOf<&SysVars::backlog_showing>("backlog_showing"),
        MemberOf<&SysVars::textDrawMethod>("textDrawMethod"),
        MemberOf<&SysVars::user_vars>("user_vars"),
    };
    return members;
}

// A collision manager whose tables hold one check and one group from line 0, and that reports each
// table it is told to change.
class FilledColliderMgr : public CColliderMgr {
public:
    explicit FilledColliderMgr(ChangeLog& log)
    {
        // The tables are filled before their hooks are set, so this filling does not show up in
        // the log.
        _collision_checks.setCurVal({CollisionCheck{1, 1, CollisionType::collision_start, L"cmd", {}, {}, {}, -1}});
        _collidergroup2id.setCurVal({{L"group", 1}});
        _id2collidergroup.setCurVal({{1, L"group"}});
        _collision_checks._onChange = [&log] { log.push_back("collision checks"); };
        _collidergroup2id._onChange = [&log] { log.push_back("group ids"); };
        _id2collidergroup._onChange = [&log] { log.push_back("group names"); };
    }

    // The cast is unchecked, so this may be called only after CreateDerived has made the manager
    // as this type.
    static FilledColliderMgr& Get() { return static_cast<FilledColliderMgr&>(GetInstance()); }

    size_t Checks() { return _collision_checks.getCurVal().size(); }
    // Adds up both directions of the name and id mapping, so it is 2 after construction and 0 only
    // when both tables are empty.
    size_t Groups() { return _collidergroup2id.getCurVal().size() + _id2collidergroup.getCurVal().size(); }
    Keys CheckKeys() const { return KeysOf(_collision_checks); }
    Keys GroupKeys() const { return KeysOf(_collidergroup2id); }

private:
    template <typename T>
    static Keys KeysOf(const LineTrackVar<T>& var)
    {
        Keys keys;
        for (const auto& entry : var.getMap())
            keys.push_back(entry.first);
        return keys;
    }
};

// Sets up a core with one state and then the line tracking. No collision manager is made here; a
// test that wants one creates it, and the destructor removes it if it is there.
class ClearCoreStateTest : public ::testing::Test {
protected:
    ClearCoreStateTest()
    {
        CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
        lines.emplace();
    }
    ~ClearCoreStateTest() override
    {
        // Teardown runs in reverse, with the line tracking gone before the core it was built on.
        // The app and the log are members, so they outlive this body and stay valid for the
        // managers and hooks destroyed in it.
        lines.reset();
        if (CColliderMgr::Exists())
            CColliderMgr::Destroy();
        CoreMgr::Destroy();
    }

    SysVars& Vars() { return CoreHelper::SysVars(); }

    RecordingApp app;
    // After the core: the parsers look at its screen spaces.
    std::optional<LineTrackFixture> lines;
    ChangeLog log;
};

TEST_F(ClearCoreStateTest, RestoresTheListedMembersInOrderUnderThePlayModeKey)
{
    CColliderMgr::CreateDerived<FilledColliderMgr>(log);
    // A script on line 3 switched physics off, then play mode began at trigger line 4.
    lines->SetLine(3);
    Vars().run_physics.setCurVal(false);
    lines->SetGameplayMode(true, 4);

    ChangeLog expected;
    for (const auto* list : {&RestoredBeforeColliders(), &RestoredAfterColliders()}) {
        for (const Member& member : *list) {
            member.listen(Vars(), log, member.name);
            expected.push_back(member.name);
        }
        // Both functions return a reference to a static list, so comparing addresses tells which
        // list has just been added. The three collider tables belong between the two.
        if (list == &RestoredBeforeColliders())
            expected.insert(expected.end(), {"collision checks", "group ids", "group names"});
    }
    // A hooked variable that should be left alone would add an unexpected name to the log and
    // break the comparison below.
    for (const Member& member : Kept())
        member.listen(Vars(), log, member.name);
    // Drops whatever the hooks reported during the setup, so that the log holds the work of the
    // clear alone.
    log.clear();

    const CheckCapture checks;
    EXPECT_TRUE(ClearCoreState());

    EXPECT_EQ(log, expected);
    EXPECT_TRUE(Vars().run_physics.getCurVal());
    EXPECT_EQ(Vars().run_physics.getMap(), (std::map<int32_t, bool>{{3, false}, {5, true}}))
        << "the default goes in as a new entry; the script's stays";
    for (const auto* list : {&RestoredBeforeColliders(), &RestoredAfterColliders()}) {
        for (const Member& member : *list) {
            // run_physics also has the script's entry at 3, so its whole map is compared above
            // instead.
            if (std::string(member.name) != "run_physics") {
                EXPECT_EQ(member.keys(Vars()), Keys{5}) << member.name;
            }
        }
    }
    for (const Member& member : Kept())
        EXPECT_EQ(member.keys(Vars()), Keys{}) << member.name;

    EXPECT_EQ(FilledColliderMgr::Get().Checks(), 0u);
    EXPECT_EQ(FilledColliderMgr::Get().Groups(), 0u);
    // Key 0 is the entry from the constructor and 5 the one from the clear: the tables are emptied
    // by a new entry, with the old one kept.
    EXPECT_EQ(FilledColliderMgr::Get().CheckKeys(), (Keys{0, 5}));
    EXPECT_EQ(FilledColliderMgr::Get().GroupKeys(), (Keys{0, 5}));
    EXPECT_EQ(checks.Checks(), 0);
}

TEST_F(ClearCoreStateTest, RestoresTheDefaultsTheSettingsLoaderSet)
{
    // The settings loader replaces defaults at start-up; those are what a clear brings back.
    Vars().resourceTransitionDuration_ms.reset(500);
    Vars().tweenMethodDefault.reset(TweenMethod::Linear);
    lines->SetLine(2);
    Vars().resourceTransitionDuration_ms.setCurVal(40);
    Vars().tweenMethodDefault.setCurVal(TweenMethod::InQuad);
    lines->SetLine(6);

    EXPECT_TRUE(ClearCoreState());

    EXPECT_EQ(Vars().resourceTransitionDuration_ms.getCurVal(), 500);
    EXPECT_EQ(Vars().tweenMethodDefault.getCurVal(), TweenMethod::Linear);
}

TEST_F(ClearCoreStateTest, MacrosAreGoneButTheMacroEntryStaysInTheHistory)
{
    lines->SetLine(3);
    Vars().macros.getCurValMod().set(L"hello", {L"hi", L"main:3"});
    lines->SetLine(7);

    EXPECT_TRUE(ClearCoreState());

    EXPECT_TRUE(Vars().macros.getCurVal().el.empty());
    const auto& history = Vars().macros.getMap();
    // Asserted and not just expected, because at(3) would throw without the entry and the result
    // is read through the found pointer.
    ASSERT_EQ(history.count(3), 1u);
    ASSERT_NE(history.at(3).find(L"hello"), nullptr);
    EXPECT_EQ(history.at(3).find(L"hello")->result, L"hi");

    // Back before the clear, the editor sees the macro again.
    lines->SetLine(4);
    ASSERT_NE(Vars().macros.getCurVal().find(L"hello"), nullptr);
}

TEST_F(ClearCoreStateTest, LeavesTitleSuffixMemoryBoundAndVsyncAsTheyWere)
{
    lines->SetLine(3);
    Vars().title_suffix.setCurVal(L" - chapter 2");
    Vars().releaseUnusedMemoryAutoBound.setCurVal(1024u);
    Vars().vsync.setCurVal(false);
    lines->SetLine(5);

    EXPECT_TRUE(ClearCoreState());

    EXPECT_EQ(Vars().title_suffix.getCurVal(), L" - chapter 2");
    EXPECT_EQ(Vars().releaseUnusedMemoryAutoBound.getCurVal(), 1024u);
    EXPECT_EQ(Vars().vsync.getCurVal(), std::optional<bool>(false));
}

// A missing collision manager is a normal case: the clear still succeeds, still resets the
// variables and raises no failed check.
TEST_F(ClearCoreStateTest, WithoutACollisionManagerTheRestIsStillCleared)
{
    ASSERT_FALSE(CColliderMgr::Exists());
    lines->SetLine(2);
    Vars().logAmplitude.setCurVal(true);
    lines->SetLine(4);
    const CheckCapture checks;

    EXPECT_TRUE(ClearCoreState());

    EXPECT_FALSE(Vars().logAmplitude.getCurVal());
    EXPECT_EQ(checks.Checks(), 0);
}

}  // namespace
}  // namespace zav
