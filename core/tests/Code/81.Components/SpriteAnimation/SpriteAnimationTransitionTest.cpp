// Image transitions: cross-fades and rule-image wipes carried by two frames, their ends, the script
// that waits for them, and starts that fail without a change.
#include <functional>

#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "SpriteAnimationGame.h"
#include "Support/CheckCapture.h"
#include "Support/LogCapture.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::LogCapture;

// Fixture with one component showing a.png. Tests start transitions from it, advance time by hand
// with Updates and read the frames, the name and the transition data afterwards.
class SpriteAnimationTransitionTest : public Testing::SpriteAnimationGame {
protected:
    SpriteAnimationTransitionTest()
    {
        WriteImage("a.png", 20, 30, {255, 0, 0, 255});
        WriteImage("b.png", 20, 30, {0, 0, 255, 255});
        WriteImage("c.png", 20, 30, {0, 255, 0, 255});
        // Differs in width from the 20x30 images, which makes it a destination that a transition
        // refuses.
        WriteImage("wide.png", 40, 30);
        // A rule image need not match the size of the images it blends: this one is 16x1 and is
        // accepted.
        WriteImage("rule.png", 16, 1);
        // ASSERT_TRUE cannot be used in a constructor, as it returns from the function, so a
        // failed load is only recorded here.
        EXPECT_TRUE(ctrl.loadTextureFromFile(L"a.png"));
    }

    bool Running() const { return ctrl.GetTransitionData()._is_image_transition; }
    // Time arrives in equal steps, as from frames of a game, so 5 steps of 100 ms make 500 ms.
    void Updates(int count, double ms)
    {
        for (int i = 0; i < count; ++i)
            ctrl.Update(ms);
    }
    // Tests compare this pointer with the one the component holds, which works as long as the
    // manager hands out one shared texture per path.
    std::shared_ptr<Texture> Image(const wchar_t* name) const
    {
        return CTextureMgr::GetInstance().GetResource(NFilepath(std::wstring(L"/images/") + name),
                                                      StreamLifetime::temporary);
    }

    CSpriteAnimationCtrl ctrl;
};

TEST_F(SpriteAnimationTransitionTest, ACrossFadeRunsOnTwoFramesAndEndsOnTheNewImage)
{
    // An empty rule name asks for a cross-fade.
    ASSERT_TRUE(ctrl.StartImageTransition(L"b.png", L"", 1000, false));
    EXPECT_TRUE(Running());
    EXPECT_EQ(FramePaths(ctrl), (std::vector<std::wstring>{L"/images/a.png", L"/images/b.png"}));
    // The first of the two frames carries the duration of the whole transition, so its passed time
    // is the progress.
    EXPECT_EQ(ctrl.GetData().frame_duration_ms, 1000);
    EXPECT_EQ(ctrl.GetData().frame_passed_ms, 0);
    EXPECT_EQ(ctrl.GetCurrentTextureInfo().texture, Image(L"a.png"));
    EXPECT_EQ(ctrl.GetNextTransitionTextureInfo().texture, Image(L"b.png"));

    Updates(5, 100);
    // 5 * 100 ms of 1000 ms gives 0.5.
    EXPECT_FLOAT_EQ(ctrl.GetTransitionProgress(), 0.5f);
    EXPECT_TRUE(Running());
    Updates(5, 100);
    EXPECT_FALSE(Running());
    // The two frames were there for the fade alone; b.png is a still image, so no animation is
    // left.
    EXPECT_FALSE(ctrl.HasAnimation());
    EXPECT_EQ(ctrl.getAnimationName(), L"b.png");
    EXPECT_EQ(ctrl.GetCurrentTextureInfo().texture, Image(L"b.png"));
}

TEST_F(SpriteAnimationTransitionTest, NoTransitionRunsForADurationOfZeroOrInTheEditor)
{
    struct Row {
        const char* label;
        double duration;
        bool gameplay;
    };
    const Row rows[] = {{"zero", 0, true}, {"editor", 500, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Puts a.png back. Without it the second row would ask for the image already shown and
        // pass without testing the editor.
        ASSERT_TRUE(ctrl.loadTextureFromFile(L"a.png"));
        CoreHelper::CoreVars().gameplaymode = row.gameplay;
        EXPECT_TRUE(ctrl.StartImageTransition(L"b.png", L"", row.duration, false));
        EXPECT_FALSE(Running());
        EXPECT_EQ(ctrl.getAnimationName(), L"b.png");
        EXPECT_EQ(ctrl.GetCurrentTextureInfo().texture, Image(L"b.png"));
        // The mode is global state, so it is put back before the next row and before the negative
        // duration is tried.
        CoreHelper::CoreVars().gameplaymode = true;
    }
    LogCapture log;
    // A negative duration is an error, unlike zero, which changes the image at once.
    EXPECT_FALSE(ctrl.StartImageTransition(L"a.png", L"", -1, false));
    EXPECT_EQ(log.Count("CSpriteAnimationCtrl::StartImageTransition. duration < 0"), 1);
}

TEST_F(SpriteAnimationTransitionTest, AskingForWhatIsShownOrComingChangesNothing)
{
    // a.png is shown already, so the call succeeds and starts nothing.
    EXPECT_TRUE(ctrl.StartImageTransition(L"a.png", L"", 1000, false));
    EXPECT_FALSE(Running());
    EXPECT_FALSE(ctrl.HasAnimation());

    ASSERT_TRUE(ctrl.StartImageTransition(L"b.png", L"", 1000, false));
    Updates(3, 100);
    // b.png is already on its way, so the shorter duration and the rule image are both ignored:
    // the fade stays at 300 of 1000 ms without a rule.
    EXPECT_TRUE(ctrl.StartImageTransition(L"b.png", L"rule.png", 50, false));
    EXPECT_EQ(ctrl.GetData().frame_passed_ms, 300);
    EXPECT_EQ(ctrl.GetData().frame_duration_ms, 1000);
    EXPECT_EQ(ctrl.GetTransitionData().alpha_texture, nullptr);
}

TEST_F(SpriteAnimationTransitionTest, ANewDestinationFinishesTheRunningTransitionFirst)
{
    ASSERT_TRUE(ctrl.StartImageTransition(L"b.png", L"", 1000, false));
    Updates(3, 100);
    ASSERT_TRUE(ctrl.StartImageTransition(L"c.png", L"rule.png", 400, false));
    EXPECT_TRUE(Running());
    // The old image is b.png, not a.png: the running fade was at 300 of 1000 ms and was completed
    // before the new one took its first frame.
    EXPECT_EQ(FramePaths(ctrl), (std::vector<std::wstring>{L"/images/b.png", L"/images/c.png"}));
    EXPECT_EQ(ctrl.GetData().frame_passed_ms, 0);
    EXPECT_EQ(ctrl.GetTransitionData().alpha_texture, Image(L"rule.png"));
    Updates(4, 100);
    EXPECT_EQ(ctrl.getAnimationName(), L"c.png");
}

// A synchronous start makes the script parser wait. The table goes through the ways a transition
// can end and expects the parser to go on after each.
TEST_F(SpriteAnimationTransitionTest, ASynchronousLineWaitsForTheEnd)
{
    game.WriteScript("main.txt", "log one\n");
    ASSERT_TRUE(game.Init());
    Parser& parser = game.Main();

    // Ended by its time, by a duration-0 change, by a plain load of another image and by the start
    // of another transition.
    struct Row {
        const char* label;
        std::function<void()> end;
        // Whether a transition is running after the action. It is true for the last row alone,
        // where the new one takes over.
        bool running_after;
    };
    const Row rows[] = {
        {"time", [this] { Updates(10, 100); }, false},
        {"change of duration 0", [this] { EXPECT_TRUE(ctrl.StartImageTransition(L"c.png", L"", 0, false)); },
         false},
        {"load", [this] { EXPECT_TRUE(ctrl.loadTextureFromFile(L"c.png")); }, false},
        {"next transition", [this] { EXPECT_TRUE(ctrl.StartImageTransition(L"c.png", L"", 500, false)); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_TRUE(ctrl.loadTextureFromFile(L"a.png"));
        // A synchronous start is accepted only in this state, which it then turns into
        // WAIT_CMDFIN.
        ASSERT_TRUE(parser.setParserState(ParserState::TRY_WAIT_CMDFIN));
        ASSERT_TRUE(ctrl.StartImageTransition(L"b.png", L"", 1000, true));
        EXPECT_EQ(parser.getParserState(), ParserState::WAIT_CMDFIN);
        // 200 of 1000 ms, so the transition is still running and the parser must go on waiting.
        Updates(2, 100);
        EXPECT_EQ(parser.getParserState(), ParserState::WAIT_CMDFIN);
        row.end();
        EXPECT_EQ(Running(), row.running_after);
        // This holds for the last row too: its new transition is asynchronous, so the parser does
        // not wait for it.
        EXPECT_EQ(parser.getParserState(), ParserState::PARSE_CONT);
    }

    // Finishes the 500 ms transition left by the last row, so that a refused start can be told
    // from one still running. The parser is in PARSE_CONT now, which the synchronous start below
    // does not accept.
    Updates(5, 100);
    CheckCapture checks;
    EXPECT_FALSE(ctrl.StartImageTransition(L"b.png", L"", 1000, true));
    EXPECT_EQ(checks.Checks(), 1);
    EXPECT_TRUE(Reported(checks, "curparser.getParserState() == ParserState::TRY_WAIT_CMDFIN"));
    EXPECT_FALSE(Running());
}

TEST_F(SpriteAnimationTransitionTest, ToAnAnimationTheNewFrameIsItsFirst)
{
    WriteImage("sheet.png", 100, 60);
    WriteImage("walk_01.png", 20, 30);
    Define(L"sheet", 2, {L"1", L"x3", L"sheet.png", L"20", L"30", L"0", L"0", L"horizontal", L"2", L"100"});
    Define(L"walk", 1, {L"1", L"x3", L"walk_%02d.png", L"1", L"9", L"1", L"1", L"1", L"100"});

    // The sheet is 100x60 but the start succeeds, so the size compared with the 20x30 of a.png is
    // that of one cell.
    ASSERT_TRUE(ctrl.StartImageTransition(L"sheet", L"", 1000, false));
    // Frame 1 is the destination. A cell of 20x30 in a sheet of 100x60 is 20/100 = 0.2 wide and
    // 30/60 = 0.5 high, and the cell at offset 0,0 begins at y 0.5.
    const CoreMath::Rect<float> uv = ctrl.GetData().anim_vec.at(1).uv_rect;
    EXPECT_FLOAT_EQ(uv.x, 0);
    EXPECT_FLOAT_EQ(uv.y, 0.5f);
    EXPECT_FLOAT_EQ(uv.w, 0.2f);
    EXPECT_FLOAT_EQ(uv.h, 0.5f);
    Updates(10, 100);
    EXPECT_EQ(ctrl.getAnimationName(), L"sheet");
    // The x3 of the definition takes effect once the transition has ended and the animation itself
    // plays.
    EXPECT_EQ(ctrl.GetData().anim_reps_dest, 3);

    ASSERT_TRUE(ctrl.StartImageTransition(L"walk", L"", 1000, false));
    // The number 1 put into the %02d of the pattern gives walk_01.png.
    EXPECT_EQ(FramePaths(ctrl).at(1), L"/images/walk_01.png");
}

TEST_F(SpriteAnimationTransitionTest, AFailedStartLeavesARunningAnimationAsItWas)
{
    WriteImage("x_1.png", 20, 30);
    WriteImage("x_2.png", 20, 30);
    Define(L"run", 0, {L"1", L"x_1.png", L"100", L"x_2.png", L"100"});
    ASSERT_TRUE(ctrl.loadTextureFromFile(L"run"));
    // Moves to frame 1, so that a restart of the animation by a failed start would show as frame
    // 0.
    ctrl.Update(100);
    // A copy, so it keeps the values from before the failed starts.
    const SpriteAnimationData before = ctrl.GetData();
    struct Row {
        const wchar_t* destination;
        const wchar_t* rule;
        const char* message;
    };
    // The destination has the wrong size, the destination is missing, or the rule image is
    // missing. The last row fails although b.png itself would do, so the rule has to be looked up
    // before anything is changed.
    const Row rows[] = {
        {L"wide.png", L"", "texture sizes not equal. current:(20,30), new:(40,30)"},
        {L"gone.png", L"", "StartImageTransition. 'gone.png' doesn't exist."},
        {L"b.png", L"norule.png", "StartImageTransition. 'norule.png' doesn't exist."},
    };
    for (const Row& row : rows) {
        LogCapture log;
        EXPECT_FALSE(ctrl.StartImageTransition(row.destination, row.rule, 1000, false));
        EXPECT_EQ(log.Count(row.message), 1) << log.Text();
        EXPECT_FALSE(Running());
        EXPECT_EQ(FramePaths(ctrl), (std::vector<std::wstring>{L"/images/x_1.png", L"/images/x_2.png"}));
        EXPECT_EQ(ctrl.GetData().anim_name, before.anim_name);
        EXPECT_EQ(ctrl.GetData().frame_idx, 1);
        EXPECT_EQ(ctrl.GetData().transition_type, before.transition_type);
        EXPECT_EQ(ctrl.GetTransitionData().dest_texture_name_in_images, L"");
    }
    // Another 100 ms wraps from the last frame back to frame 0: the animation still runs and its
    // timing was not disturbed.
    ctrl.Update(100);
    EXPECT_EQ(ctrl.GetData().frame_idx, 0);
}

}  // namespace
}  // namespace zav
