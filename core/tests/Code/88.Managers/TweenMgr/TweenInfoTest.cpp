// The tween record: its overall duration, repetitions, skipping and its save form.
#include "Code/88.Managers/TweenMgr/Tween/TweenInfo.h"

#include <gtest/gtest.h>

#include "Code/00.Core/SysVars.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/CheckCapture.h"
#include "Support/TweenScene.h"

namespace zav {
namespace {

using DT = TweenInfo::DurationType;

// Each row builds a fresh tween and compares the overall time the constructor worked out. For
// unit_per_sec that time is distance over speed: from (0, 0) to (300, 400) is sqrt(300² + 400²) =
// 500 units, and at 500 units per second that makes 1000 ms. A negative time counts as 0, and an
// untimed tween gets 0 even though 300 was passed in.
TEST(TweenInfoTest, OverallDurationByDurationType)
{
    struct Case {
        const char* what;
        DT type;
        double time;
        TweenMethod method;
        std::vector<float> from, to;
        double overall;
    };
    const std::vector<Case> cases = {
        {"500 units per second over a distance of 500", DT::unit_per_sec, 500, TweenMethod::Linear, {0, 0}, {300, 400},
         1000},
        {"a negative time", DT::total_time_ms, -5, TweenMethod::Linear, {0}, {1}, 0},
        {"open end keeps its time", DT::timed_open_end, 300, TweenMethod::OutQuad, {0}, {1}, 300},
        {"untimed", DT::untimed, 300, TweenMethod::OutQuad, {0}, {1}, 0},
        // Mended: a speed of 0 is an instant change, not one that never arrives.
        {"0 units per second", DT::unit_per_sec, 0, TweenMethod::Linear, {0, 0}, {300, 400}, 0},
        {"0 units per second, no distance", DT::unit_per_sec, 0, TweenMethod::Linear, {5}, {5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TweenInfo tween(std::wstring(L"v"), TweenType::VarChange, c.method, {c.type, c.time, false}, c.from, c.to,
                              false);
        EXPECT_EQ(tween.duration_overall_ms, c.overall);
    }
}

TEST(TweenInfoTest, SpeedsNeedLinearAndMalformedTweensAreReported)
{
    // The capture has to exist before the tweens are built, because the reports come from their
    // constructors. Its counts add up over the whole test.
    Testing::CheckCapture capture;
    const TweenInfo eased(std::wstring(L"v"), TweenType::VarChange, TweenMethod::OutQuad, {DT::unit_per_sec, 100, false},
                          {0}, {100}, false);
    // An eased method has no constant speed to divide the distance by, so the duration falls back
    // to 0. This is reported as one log message and not as a failed check.
    EXPECT_EQ(eased.duration_overall_ms, 0.0);
    EXPECT_EQ(capture.Count("cannot use unit_per_sec tween on acceleration != TweenMethod::Linear"), 1);
    EXPECT_EQ(capture.Checks(), 0);

    // Two things are malformed here, the unknown method and the value lists of different length,
    // and each costs one failed check. The duration is still 100, since total_time_ms does not
    // depend on the distance.
    const TweenInfo uneven(std::wstring(L"v"), TweenType::VarChange, TweenMethod::unknown, {DT::total_time_ms, 100, false},
                           {0, 1}, {100}, false);
    EXPECT_EQ(capture.Checks(), 2);
    EXPECT_EQ(uneven.duration_overall_ms, 100.0);
}

TEST(TweenInfoTest, SetRepetitionsCountsRunsOrLegs)
{
    struct Case {
        int32_t play_type;
        int32_t count;
        int32_t dest;
        int32_t cur;
    };
    // Play type 2 goes there and back, so 3 repetitions are stored as 6 legs. Play type 0 does not
    // loop and reports -1 whatever the count. A count of -1 changes neither field.
    for (const Case c : {Case{1, 0, 0, 0}, Case{2, 3, 6, 0}, Case{0, 3, -1, 0}, Case{1, -1, 7, 5}}) {
        SCOPED_TRACE(testing::Message() << "play type " << c.play_type << ", count " << c.count);
        TweenInfo tween;
        tween.tween_play_type = c.play_type;
        // The odd values 7 and 5 are planted first, so that a field left alone can be told from
        // one reset to 0.
        tween.tween_reps_dest = 7;
        tween.tween_reps_cur = 5;
        tween.SetRepetitions(c.count);
        EXPECT_EQ(tween.GetRepetitions(), c.dest);
        EXPECT_EQ(tween.tween_reps_cur, c.cur);
    }
}

TEST(TweenInfoTest, SkippingJumpsToTheEndUnlessTheTweenSaysNot)
{
    Testing::SceneFixture scene;
    TweenInfo tween;
    // Condition 2 exempts a tween from skipped text, but outside gameplay it still jumps to its
    // end.
    tween.skip_condition = 2;
    scene.lines.SetGameplayMode(false);
    EXPECT_TRUE(tween.ShouldSkipToEnd());

    scene.lines.SetGameplayMode(true);
    scene.sysVars().sysTextReadMethod = TextReadMethod::read_skip;
    EXPECT_FALSE(tween.ShouldSkipToEnd());
    tween.skip_condition = 0;
    EXPECT_TRUE(tween.ShouldSkipToEnd());
    scene.sysVars().sysTextReadMethod = TextReadMethod::normal;
    EXPECT_FALSE(tween.ShouldSkipToEnd());
}

// Saves the tween under a parent node and reads that node's first child. If loading fails, the
// check here has already recorded it, and a default tween goes back so that the caller can go on
// without a null pointer.
TweenInfo RoundTrip(const TweenInfo& tween)
{
    pugi::xml_document doc;
    pugi::xml_node parent = doc.append_child("parent");
    tween.SaveToData(parent);
    const std::unique_ptr<TweenInfo> loaded = TweenInfo::CreateFromData(parent.first_child());
    EXPECT_TRUE(loaded);
    return loaded ? *loaded : TweenInfo();
}

TEST(TweenInfoTest, SavedTweensReadBackEqualWithTheirTargetAsAName)
{
    Testing::TweenScene scene;
    const auto fader = scene.AddObj(L"fader");

    const TweenInfo plain;
    const TweenInfo plainBack = RoundTrip(plain);
    EXPECT_EQ(plainBack, plain);
    EXPECT_EQ(std::get<std::wstring>(plainBack.target), L"_undefined_target_");

    // The values are picked to be hard to write as text: the largest and the smallest normal
    // float, a third with no finite decimal form, and a command with quotes inside an attribute.
    // The target goes in as an object pointer and comes back as a name, so equality has to hold
    // between the two forms.
    TweenInfo full(fader.get(), TweenType::RotateZ, TweenMethod::InOutBack, {DT::timed_open_end, 12.25, true},
                   {0.1f, -3.5f}, {1e20f, 1.17549435e-38f}, true);
    full.source_script_custom_id = L"side script";
    full.source_script_id = 4;
    full.trigger_line = 12;
    full.isSyncCmd = true;
    full.skip_condition = 2;
    full.passed_ms = 1.0 / 3.0;
    full.tween_loop_cmd = L"move2 \"a b\" 10";
    full.tween_play_type = 2;
    full.tween_reps_dest = 6;
    full.tween_reps_cur = 3;
    full.extra_data = {2.5f, -1.0f, 3.40282347e38f};
    const TweenInfo fullBack = RoundTrip(full);
    EXPECT_EQ(fullBack, full);
    EXPECT_EQ(std::get<std::wstring>(fullBack.target), L"fader");
    EXPECT_EQ(fullBack.screenspace_name, L"vn_screenspace_main");
    EXPECT_EQ(fullBack.duration_overall_ms, full.duration_overall_ms);
}

TEST(TweenInfoTest, ReadingRefusesOtherElementsAndUnknownTypes)
{
    Testing::CheckCapture capture;
    pugi::xml_document doc;
    pugi::xml_node other = doc.append_child("NotATween");
    EXPECT_FALSE(TweenInfo::CreateFromData(other));
    EXPECT_EQ(capture.Checks(), 1);

    // Mended: a type no build knows is refused with one error instead of failing every step.
    pugi::xml_node unknown = doc.append_child("TweenInfo");
    // The refusal of type 200 is a log message only, which is why the number of failed checks
    // stays at the 1 from the wrong element above.
    NHelperXML::appendAttribute(unknown, L"tweenType", 200);
    EXPECT_FALSE(TweenInfo::CreateFromData(unknown));
    EXPECT_EQ(capture.Count("invalid tweenType: 200"), 1);
    EXPECT_EQ(capture.Checks(), 1);

    // Missing numbers read as 0, the repetitions too.
    pugi::xml_node bare = doc.append_child("TweenInfo");
    const std::unique_ptr<TweenInfo> loaded = TweenInfo::CreateFromData(bare);
    ASSERT_TRUE(loaded);
    // Colour is the type with the value 0, so an element without a tweenType loads as a colour
    // tween and is not refused.
    EXPECT_EQ(loaded->tweenType, TweenType::Colour);
    EXPECT_EQ(loaded->tween_reps_dest, 0);
    EXPECT_EQ(loaded->source_script_id, 0);
}

}  // namespace
}  // namespace zav
