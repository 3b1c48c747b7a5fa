// The frame animation commands through script lines: what animation, animationEx and animationSheet
// store or refuse, a sprite showing a defined animation, pausing and playing it, and the state of a
// skeletal sprite.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Sprite/Basic/SpineFiles.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/State_Animation.h"
#include "EffectsHost.h"

namespace zav {
namespace {

using Testing::EffectsHost;
using Tokens = std::vector<std::wstring>;

// Animation definitions are run as script lines and checked twice: as the record kept in the
// system variables, and through a sprite made with cg that shows them. Time moves only by
// host.Step, mostly in steps of 10 ms against frames of 100 ms, so the expected frame index can be
// counted. A definition comes before the cg line that uses it, and images are written before
// drawing starts. The last test sets the animation state of a skeletal sprite instead.
std::string AnimationLine(const wchar_t* line) { return std::string(line, line + std::wcslen(line)); }

// Colours and sizes are chosen for the tests: a.png is pure red and b.png pure blue, so a blend
// can be read from two channels. big.png is 32 wide where the others are 16, to provoke the size
// check.
void WriteAnimationImages(EffectsHost& host)
{
    host.WriteImage("a.png", 16, 16, {255, 0, 0, 255});
    host.WriteImage("b.png", 16, 16, {0, 0, 255, 255});
    host.WriteImage("big.png", 32, 16, {0, 255, 0, 255});
    host.WriteImage("walk_01.png", 16, 16, {255, 0, 0, 255});
    host.WriteImage("walk_02.png", 16, 16, {0, 0, 255, 255});
    // Exactly three cells of 32 by 48 fit side by side, so a fourth column or any shift down goes
    // past the edge.
    host.WriteImage("sheet.png", 96, 48, {0, 255, 0, 255});
}

// The result points into the stored map, or is null for an unknown name. Look it up again after
// running a line that may replace the record.
const SysVars::AnimRes* AnimationRecord(EffectsHost& host, const wchar_t* name)
{
    const auto& records = host.Sys().animationRes.getCurVal().el;
    const auto found = records.find(name);
    return found == records.end() ? nullptr : &found->second;
}

TEST(AnimationCommands, DefinitionsAreStoredOrRefused)
{
    EffectsHost host;
    WriteAnimationImages(host);
    ASSERT_TRUE(host.StartDrawing());

    struct Case {
        const wchar_t* line;
        CommandResult result;
        // For a stored definition: its record.
        int32_t type;
        Tokens tokens;
        Tokens files;
        int32_t cache;
        // Of the first frame, in a sprite showing it.
        double frame_ms;
    };
    // The animation command stores its image tokens resolved under /images/, while animationEx and
    // animationSheet keep names as written. The words forever and cacheLight are left out of the
    // tokens, and cacheLight shows up as cache type 1; x3 and the closing 0 stay. Pictures of
    // different size are accepted here only together with cacheLight. 24fps means 1000 / 24 =
    // 41.67 ms, stored as 41.
    const Case cases[] = {
        {L"animation walk 1 a.png 100 b.png 100", CommandResult::success, 0,
         {L"1", L"/images/a.png", L"100", L"/images/b.png", L"100"}, {L"/images/a.png", L"/images/b.png"}, 0, 100},
        {L"animation walk 1 x3 a.png 100 b.png 100 0", CommandResult::success, 0,
         {L"1", L"x3", L"/images/a.png", L"100", L"/images/b.png", L"100", L"0"},
         {L"/images/a.png", L"/images/b.png"}, 0, 100},
        {L"animation walk 1 a.png 100 forever cacheLight", CommandResult::success, 0, {L"1", L"/images/a.png", L"100"},
         {L"/images/a.png"}, 1, 100},
        {L"animation walk 1 a.png 100 big.png 100 cacheLight", CommandResult::success, 0,
         {L"1", L"/images/a.png", L"100", L"/images/big.png", L"100"}, {L"/images/a.png", L"/images/big.png"}, 1,
         100},
        {L"animationEx walk 1 walk_%02d.png 1 2 1 2 1 300", CommandResult::success, 1,
         {L"1", L"walk_%02d.png", L"1", L"2", L"1", L"2", L"1", L"300"}, {L"walk_01.png", L"walk_02.png"}, 0, 300},
        {L"animationEx walk 1 walk_%02d.png 1 2 1 2 1 24fps", CommandResult::success, 1,
         {L"1", L"walk_%02d.png", L"1", L"2", L"1", L"2", L"1", L"24fps"}, {L"walk_01.png", L"walk_02.png"}, 0, 41},
        {L"animationSheet walk 1 sheet.png 32 48 0 0 horizontal 3 300", CommandResult::success, 2,
         {L"1", L"sheet.png", L"32", L"48", L"0", L"0", L"horizontal", L"3", L"300"}, {}, 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AnimationLine(c.line));
        EXPECT_EQ(host.RunFetched(c.line), c.result);
        const SysVars::AnimRes* record = AnimationRecord(host, L"walk");
        // The record is dereferenced below, so a missing one must end the test here.
        ASSERT_TRUE(record);
        EXPECT_EQ(record->type, c.type);
        EXPECT_EQ(record->tokens, c.tokens);
        EXPECT_EQ(record->texture_filepaths, c.files);
        EXPECT_EQ(record->cache_type, c.cache);
        // The sprite is made again after every definition, so the duration read from it belongs to
        // the newest one.
        ASSERT_EQ(host.RunFetched(L"cg s walk 0 0 0"), CommandResult::success);
        const auto& shown = EffectsHost::Obj(L"s")->GetAbstractState().GetComponent<CSpriteAnimationCtrl>();
        // Exact comparison is fine, as the expected durations are whole numbers; it also tells 41
        // from 41.67.
        EXPECT_EQ(shown.GetData().frame_duration_ms, c.frame_ms);
    }

    struct Refusal {
        const wchar_t* line;
        CommandResult result;
        const char* logged;
    };
    // The frame range counts both ends: 0 to 10000 in steps of 1 is 10001 frames, one over the
    // limit of 10000. Four sheet columns need 4 * 32 = 128 pixels of the 96 there are. Other rows
    // lack a duration, have a step, width or count of 0, or put cacheLight before forever, the
    // reverse of the accepted order.
    const Refusal refusals[] = {
        {L"animation walk 1 a.png 100 b.png", CommandResult::error_invalid_input, nullptr},
        {L"animation walk 1 a.png 100 cacheLight forever", CommandResult::error_invalid_input, nullptr},
        {L"animation walk 1 x3 forever", CommandResult::error_invalid_input, nullptr},
        {L"animation walk 1 a.png 100 big.png 100", CommandResult::failure_error_handled,
         "(error) animation textures are not of same size"},
        {L"animationEx walk 1 f%d.png 0 99999999 0 99999999 1 10", CommandResult::error_invalid_input,
         "(error) animationEx lists 100000000 frames; at most 10000 are allowed"},
        {L"animationEx walk 1 f%d.png 0 10000 0 10000 1 10", CommandResult::error_invalid_input,
         "(error) animationEx lists 10001 frames"},
        {L"animationEx walk 1 x2 walk_%02d.png 1 2 1 2 1 cacheLight", CommandResult::error_invalid_input, nullptr},
        {L"animationEx walk 1 walk_%02d.png 1 2 1 2 0 300", CommandResult::error_invalid_input, nullptr},
        {L"animationSheet walk 1 sheet.png 32 48 0 1 horizontal 3 300", CommandResult::failure_error_handled,
         "(error) texture size: (96, 48) smaller than defined parameters"},
        {L"animationSheet walk 1 sheet.png 32 48 0 0 horizontal 4 300", CommandResult::failure_error_handled,
         "(error) texture size: (96, 48) smaller than defined parameters"},
        {L"animationSheet walk 1 sheet.png 0 48 0 0 horizontal 3 300", CommandResult::error_invalid_input, nullptr},
        {L"animationSheet walk 1 sheet.png 32 48 0 0 horizontal 0 300", CommandResult::error_invalid_input, nullptr},
        {L"animationSheet walk 1 sheet.png 32 48 0 0 sideways 3 300", CommandResult::error_invalid_input, nullptr},
    };
    // This is a copy, not a pointer into the map, so that a refused line changing the record would
    // be noticed. It holds the sheet definition, the last one stored above.
    const SysVars::AnimRes before = *AnimationRecord(host, L"walk");
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(AnimationLine(r.line));
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(r.line), r.result);
        if (r.logged) {
            // The text may be only part of a log entry, as in the 10001 row, which leaves out the
            // limit.
            EXPECT_EQ(host.LogCount(r.logged), 1) << host.Log();
        }
        EXPECT_EQ(AnimationRecord(host, L"walk")->type, before.type);
        EXPECT_EQ(AnimationRecord(host, L"walk")->tokens, before.tokens);
    }
}

TEST(AnimationCommands, ASpriteShowingAnAnimationCrossFadesOrSwitches)
{
    EffectsHost host;
    WriteAnimationImages(host);
    ASSERT_TRUE(host.StartDrawing());
    // The shown picture is red blended into blue by the frame's progress, or red until it switches.
    struct Case {
        const wchar_t* definition;
        bool blends;
    };
    // The only difference is the closing 0, which turns cross-fading off.
    const Case cases[] = {
        {L"animation walk 1 a.png 100 b.png 100", true},
        {L"animation walk 1 a.png 100 b.png 100 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AnimationLine(c.definition));
        ASSERT_EQ(host.RunFetched(c.definition), CommandResult::success);
        ASSERT_EQ(host.RunFetched(L"cg s walk 0 0 0"), CommandResult::success);
        // Each call finds the sprite by name and returns a copy of its component, so a value kept
        // from before a step does not update.
        const auto animation = [] {
            return EffectsHost::Obj(L"s")->GetAbstractState().GetComponent<CSpriteAnimationCtrl>();
        };
        // 40 ms into a 100 ms frame: far enough for a visible blend, with the index still 0.
        for (int i = 0; i != 4; ++i)
            host.Step(10.0);
        ASSERT_EQ(animation().GetData().frame_idx, 0);
        host.Draw();
        host.SaveFrame(c.blends ? "walk_blending" : "walk_switching", 0, 0, 16, 16);
        const glm::ivec4 seen = host.Pixel(8, 8);
        if (c.blends) {
            // Part red, part blue, as far as the frame has gone.
            EXPECT_GT(seen.r, 40);
            // At 40 percent red would be about 153 and blue 102. The wide range allows for a
            // somewhat different progress, while the sum check below still requires a true mix of
            // the two.
            EXPECT_LT(seen.r, 215);
            EXPECT_NEAR(seen.r + seen.b, 255, 4);
        } else {
            Testing::ExpectRgba(seen, {255, 0, 0, 255});
        }
        // Stops at the first step that shows the new frame. The bound of 20 steps, twice a frame's
        // length, ends the loop if the switch never comes.
        for (int i = 0; i != 20 && animation().GetData().frame_idx == 0; ++i)
            host.Step(10.0);
        ASSERT_EQ(animation().GetData().frame_idx, 1);
        // One step is a tenth of the frame, about 26 of 255, which is why the blending case is
        // allowed a difference of 30.
        host.Draw();
        // Just past the switch: blue, blending back into red by at most a tenth.
        Testing::ExpectRgba(host.Pixel(8, 8), {0, 0, 255, 255}, c.blends ? 30 : 3);
    }

    // Three passes, then it stays on b.png.
    ASSERT_EQ(host.RunFetched(L"animation walk 1 x3 a.png 100 b.png 100 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg s walk 0 0 0"), CommandResult::success);
    // Three passes of 200 ms end at 600 ms, and this runs to 1000 ms. An endless animation would
    // be starting its sixth pass on red a.png by then, so blue shows that it stopped.
    for (int i = 0; i != 100; ++i)
        host.Step(10.0);
    host.Draw();
    Testing::ExpectRgba(host.Pixel(8, 8), {0, 0, 255, 255});
}

TEST(AnimationCommands, PauseHoldsAFrameAndPlayRestarts)
{
    EffectsHost host;
    std::wstring line = L"animation count 1";
    // Six frames of 100 ms make a pass of 600 ms. The largest red value is 40 * 5 = 200, which
    // fits a byte.
    for (int i = 0; i != 6; ++i) {
        const std::string name = "f" + std::to_string(i) + ".png";
        host.WriteImage(name, 8, 8, {static_cast<std::uint8_t>(40 * i), 0, 0, 255});
        line += L" f" + std::to_wstring(i) + L".png 100";
    }
    line += L" 0";
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(line), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg cg1 count 0 0 0"), CommandResult::success);
    const auto frame = [] {
        return EffectsHost::Obj(L"cg1")->GetAbstractState().GetComponent<CSpriteAnimationCtrl>().GetData().frame_idx;
    };
    // 200 ms completes two frames, so the index is 2 as soon as the boundary is reached.
    for (int i = 0; i != 20; ++i)
        host.Step(10.0);
    ASSERT_EQ(frame(), 2);
    // The number is the frame to hold, so the sprite jumps from 2 to 5 instead of stopping where
    // it was.
    ASSERT_EQ(host.Run(L"animationPause cg1 5"), CommandResult::success);
    // A second is longer than a full pass. Had it kept playing from frame 5, ten frames on would
    // be index 3.
    for (int i = 0; i != 100; ++i)
        host.Step(10.0);
    EXPECT_EQ(frame(), 5);
    ASSERT_EQ(host.Run(L"animationPlay cg1 0"), CommandResult::success);
    // Checked without a step in between: play moves to the given frame at once.
    EXPECT_EQ(frame(), 0);
    // 110 ms is just past the first frame, showing that time runs again after the pause.
    for (int i = 0; i != 11; ++i)
        host.Step(10.0);
    EXPECT_EQ(frame(), 1);
}

TEST(AnimationCommands, StateOfASkeletalSprite)
{
    EffectsHost host;
    Testing::WriteBar(host.engine.game);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"spine_cg spine1 bar.json bar.atlas 0 0 0 idle"), CommandResult::success);
    struct Case {
        const wchar_t* line;
        const wchar_t* state;
        bool repeat;
        double ms;
    };
    // The second row gives neither repeat nor a time and gets false and 300 ms, not the true and
    // 250 left by the first.
    const Case cases[] = {
        {L"animationState spine1 walk repeat 250", L"walk", true, 250.0},
        {L"animationState spine1 swing", L"swing", false, 300.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AnimationLine(c.line));
        ASSERT_EQ(host.Run(c.line), CommandResult::success);
        const CState_Animation& state =
            EffectsHost::Obj(L"spine1")->GetAbstractState().GetComponent<CState_Animation>();
        EXPECT_EQ(state._state_name, c.state);
        EXPECT_EQ(state._repeat, c.repeat);
        EXPECT_DOUBLE_EQ(state._transition_ms, c.ms);
    }
    // The comma makes both words part of the name list, which leaves no state to set.
    EXPECT_EQ(host.Run(L"animationState spine1, spine1"), CommandResult::error_invalid_input);
}

}  // namespace
}  // namespace zav
