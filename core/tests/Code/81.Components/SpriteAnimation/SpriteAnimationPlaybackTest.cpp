// Stepping through frames: frame times, loop types, run counts, pauses, overrides and text skipping.
#include <cmath>

#include "SpriteAnimationGame.h"
#include "Support/LogCapture.h"

namespace zav {
namespace {

using Testing::LogCapture;

// The pictures are written in the constructor, which can use the game folder because the base
// class has already built it. All have one size, since frames of different sizes would not load
// together.
class SpriteAnimationPlaybackTest : public Testing::SpriteAnimationGame {
protected:
    SpriteAnimationPlaybackTest()
    {
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
            WriteImage(name, 4, 4);
    }

    // Frames a to d, each shown for the time, after the loop type and the repeat token.
    CSpriteAnimationCtrl Load(std::vector<std::wstring> head, int frames, const std::wstring& time = L"100")
    {
        // There are four names, so frames must be at most 4. The head is taken by value and
        // becomes the full token list, with a file and a time added per frame.
        const wchar_t* names[] = {L"a.png", L"b.png", L"c.png", L"d.png"};
        for (int i = 0; i < frames; ++i) {
            head.push_back(names[i]);
            head.push_back(time);
        }
        Define(L"anim", 0, head);
        CSpriteAnimationCtrl ctrl;
        EXPECT_TRUE(ctrl.loadTextureFromFile(L"anim"));
        return ctrl;
    }

    // The frames shown, one entry per change, over the updates.
    static std::vector<int> Shown(CSpriteAnimationCtrl& ctrl, int updates, double ms)
    {
        // The list starts with the frame shown before the first update, so it is never empty and
        // back() is valid. A frame that stays across several updates adds no entry.
        std::vector<int> shown{ctrl.GetData().frame_idx};
        for (int i = 0; i < updates; ++i) {
            ctrl.Update(ms);
            if (ctrl.GetData().frame_idx != shown.back())
                shown.push_back(ctrl.GetData().frame_idx);
        }
        return shown;
    }
};

TEST_F(SpriteAnimationPlaybackTest, EachFrameLastsItsTimeAndAnUpdateAdvancesAtMostOneFrame)
{
    Define(L"ab", 0, {L"1", L"a.png", L"300", L"b.png", L"500"});
    CSpriteAnimationCtrl ctrl;
    ASSERT_TRUE(ctrl.loadTextureFromFile(L"ab"));
    struct Row {
        double at_ms;
        int frame;
    };
    // Checked after the update that reaches the time, in 2 ms steps.
    const Row rows[] = {{2, 0}, {298, 0}, {302, 1}, {798, 1}, {802, 0}, {1098, 0}, {1102, 1}};
    // The clock runs on from row to row in one playback: a lasts to 300 ms, b to 800, then a again
    // to 1100. The rows look 2 ms to either side of each change, not at the change itself.
    double now = 0;
    for (const Row& row : rows) {
        while (now < row.at_ms) {
            ctrl.Update(2);
            now += 2;
        }
        EXPECT_EQ(ctrl.GetData().frame_idx, row.frame) << row.at_ms << " ms";
    }
    EXPECT_EQ(FramePaths(ctrl), (std::vector<std::wstring>{L"/images/a.png", L"/images/b.png"}));

    // The time past the frame's end is dropped.
    CSpriteAnimationCtrl once;
    ASSERT_TRUE(once.loadTextureFromFile(L"ab"));
    // 1000 ms would cover both frames, 300 + 500, yet the update moves on by one frame and the 700
    // ms left over do not count towards b.
    once.Update(1000);
    EXPECT_EQ(once.GetData().frame_idx, 1);
    EXPECT_EQ(once.GetData().frame_passed_ms, 0);
}

TEST_F(SpriteAnimationPlaybackTest, LoopTypesAndRunCounts)
{
    struct Row {
        const char* label;
        std::vector<std::wstring> head;
        int frames;
        std::vector<int> shown;
        bool running_after;
    };
    // A back and forth run goes up and returns to frame 0, six changes for four frames, and the
    // turning points are not shown twice. A counted repeat stops on its last frame instead. The
    // two-frame row changes on all 15 updates and still does not count as running, because it has
    // no repeat token.
    const Row rows[] = {
        {"back and forth, two runs", {L"2", L"x2"}, 4, {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0}, false},
        {"back and forth with two frames", {L"2"}, 2, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, false},
        {"back and forth with one frame", {L"2"}, 1, {0}, false},
        {"hold the last frame", {L"0"}, 3, {0, 1, 2}, false},
        {"repeat three runs", {L"1", L"x3"}, 2, {0, 1, 0, 1, 0, 1}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        CSpriteAnimationCtrl ctrl = Load(row.head, row.frames);
        // The longest counted row needs 12 changes, so 15 updates leave room for an animation that
        // fails to stop to show extra entries.
        EXPECT_EQ(Shown(ctrl, 15, 100), row.shown);
        EXPECT_EQ(ctrl.IsAnimationRunning(), row.running_after);
    }

    CSpriteAnimationCtrl held = Load({L"0"}, 3);
    // The updates go on well past the end, so the run count must stop at 1 and not grow while the
    // last frame is held.
    Shown(held, 10, 100);
    EXPECT_EQ(held.GetData().anim_reps_done, 1);
    EXPECT_EQ(held.GetData().anim_reps_dest, 1);
    CSpriteAnimationCtrl counted = Load({L"1", L"x2"}, 2);
    // With a repeat count and runs still to do, the animation does count as running.
    EXPECT_TRUE(counted.IsAnimationRunning());
}

TEST_F(SpriteAnimationPlaybackTest, TheTotalOverrideSharesItsTimeOverTheFrames)
{
    CSpriteAnimationCtrl ctrl = Load({L"1"}, 4, L"10");
    // The override replaces the 10 ms of each frame with 1000 / 4 = 250 ms, and it applies to the
    // frame already shown. The change therefore comes with the fifth update of 50 ms; with the old
    // time it would have come with the first.
    ctrl.GetData().frames_total_duration_ms_override = 1000;
    for (int step = 1; step <= 6; ++step) {
        ctrl.Update(50);
        EXPECT_EQ(ctrl.GetData().frame_idx, step < 5 ? 0 : 1) << step * 50 << " ms";
    }
    EXPECT_EQ(ctrl.GetData().frame_duration_ms, 250);
}

TEST_F(SpriteAnimationPlaybackTest, APauseAtAnIndexRunsOnToThatFrameAndStops)
{
    CSpriteAnimationCtrl ctrl = Load({L"1"}, 4);
    ctrl.Update(100);
    ASSERT_EQ(ctrl.GetData().frame_idx, 1);
    // With playback off and an index set, the frames go on until that index is reached. The loop
    // wraps, so without the stop at 3 the list would continue with 0.
    ctrl.GetData().play_animation = false;
    ctrl.GetData().pause_animation_at_idx = 3;
    EXPECT_EQ(Shown(ctrl, 10, 100), (std::vector<int>{1, 2, 3}));

    // Clearing the index and turning playback on resumes from the frame where it stopped, and 3
    // wraps to 0.
    ctrl.GetData().pause_animation_at_idx = -1;
    ctrl.GetData().play_animation = true;
    EXPECT_EQ(Shown(ctrl, 1, 100), (std::vector<int>{3, 0}));
}

TEST_F(SpriteAnimationPlaybackTest, SkippedTextHurriesOnlyCountedAnimations)
{
    CSpriteAnimationCtrl counted = Load({L"1", L"x5"}, 4);
    CSpriteAnimationCtrl endless = Load({L"1"}, 4);
    CoreHelper::SysVars().sysTextReadMethod = TextReadMethod::read_skip;
    // While text is skipped, each 2 ms update moves the counted animation on by a frame, although
    // its frames last 100 ms.
    EXPECT_EQ(Shown(counted, 3, 2), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Shown(endless, 3, 2), (std::vector<int>{0}));
    // The endless animation keeps its own time: three updates of 2 ms add up to 6.
    EXPECT_EQ(endless.GetData().frame_passed_ms, 6);
}

TEST_F(SpriteAnimationPlaybackTest, AFrameTimeOfZeroLastsOneUpdateWithAFiniteProgress)
{
    // Frame times are expressions read as each frame is shown; this one reads 0 by then.
    CSpriteAnimationCtrl zero = Load({L"1"}, 2);
    // The token is changed after loading, and its new value is read when the update below moves on
    // to this frame.
    zero.GetData().anim_vec[1].duration_token = L"0";
    LogCapture log;
    zero.Update(100);
    ASSERT_EQ(zero.GetData().frame_idx, 1);
    EXPECT_EQ(zero.GetData().frame_duration_ms, 0);
    // Progress is the time passed as a share of the frame time, so 0 / 0 has to be caught here;
    // the frame counts as complete instead.
    const float progress = zero.GetTransitionProgress();
    EXPECT_TRUE(std::isfinite(progress));
    EXPECT_EQ(progress, 1.0f);
    // Even an update of 0 ms ends a frame without duration, so playback cannot stick there.
    zero.Update(0);
    EXPECT_EQ(zero.GetData().frame_idx, 0);
    EXPECT_GE(log.Count("invalid animation time: '0' evaluates to <= 0"), 1) << log.Text();

    CSpriteAnimationCtrl still;
    ASSERT_TRUE(still.loadTextureFromFile(L"a.png"));
    // A single picture has no progress, and its next texture is itself, so blending changes
    // nothing.
    EXPECT_EQ(still.GetTransitionProgress(), 0.0f);
    EXPECT_EQ(still.GetNextTransitionTextureInfo().texture, still.GetCurrentTextureInfo().texture);
}

// With frame blending on, the render buffer mixes the shown frame into the one that follows.
TEST_F(SpriteAnimationPlaybackTest, TheNextTextureIsTheFollowingFrameUnlessItIsHeld)
{
    CSpriteAnimationCtrl ctrl = Load({L"0"}, 2);
    const std::shared_ptr<Texture> a = ctrl.GetData().anim_vec[0].texture_cached;
    const std::shared_ptr<Texture> b = ctrl.GetData().anim_vec[1].texture_cached;
    EXPECT_EQ(ctrl.GetNextTransitionTextureInfo().texture, b);
    // The info for the following frame carries no size, although the picture is 4 x 4.
    EXPECT_EQ(ctrl.GetNextTransitionTextureInfo().render_size, CoreMath::Vector2i(0, 0));
    ctrl.Update(50);
    EXPECT_FLOAT_EQ(ctrl.GetTransitionProgress(), 0.5f);
    ctrl.Update(50);
    EXPECT_EQ(ctrl.GetCurrentTextureInfo().texture, b);
    // Loop type 0 holds the last frame, so b is followed by itself and not by a.
    EXPECT_EQ(ctrl.GetNextTransitionTextureInfo().texture, b);
    // Transition type 0 turns the blend off. The restart matters: on the held last frame the next
    // texture would be the same in either case, while on a it would otherwise be b.
    ctrl.GetData().transition_type = 0;
    ctrl.RestartAnimation();
    EXPECT_EQ(ctrl.GetCurrentTextureInfo().texture, a);
    EXPECT_EQ(ctrl.GetNextTransitionTextureInfo().texture, a);
}

TEST_F(SpriteAnimationPlaybackTest, BadFrameIndexesAreRefused)
{
    CSpriteAnimationCtrl ctrl = Load({L"1"}, 2);
    LogCapture log;
    // One index lies below the range and the other just past the last of two frames. The message
    // contains the index, so one capture can count them apart.
    for (const int index : {-1, 2}) {
        EXPECT_FALSE(ctrl.UpdateAnimationToIdx(index));
        EXPECT_EQ(log.Count("cannot update animation to idx: " + std::to_string(index)), 1);
    }
    EXPECT_EQ(ctrl.GetData().frame_idx, 0);
}

}  // namespace
}  // namespace zav
