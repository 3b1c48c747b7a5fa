// The motion commands through command lines: local moves along turned axes, endless speeds and
// accelerations, jumps, their stop words and what they do outside play mode. 2 ms steps.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "Support/CheckCapture.h"
#include "TweenMoveHost.h"

namespace zav {
namespace {

using Testing::TweenMoveHost;

// Each wide character is cut down to one char, which keeps ASCII text readable. The result serves
// as a trace label for the command line of a table row.
std::string MotionNarrow(const wchar_t* text) { return std::string(text, text + std::wcslen(text)); }

// Steps of 2 ms for that many seconds.
void MotionRun(TweenMoveHost& host, double seconds) { host.Steps(static_cast<int>(seconds * 500 + 0.5)); }

// The tests of this fixture start with a running host and one object at (10, 20), so the expected
// positions below are written as an offset from these two numbers.
class TweenMotion : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, which matters because Pos()
        // dereferences e unchecked.
        ASSERT_TRUE(host.StartEmpty());
        e = host.AddEmpty(L"e", 10, 20);
        ASSERT_TRUE(e);
    }
    CoreMath::Vector3f Pos() const { return TweenMoveHost::Pos(*e); }

    // Declared before e, so e gives up its reference before the host is destroyed.
    TweenMoveHost host;
    std::shared_ptr<NObj> e;
};

TEST_F(TweenMotion, ALocalMoveFollowsTheTurnedAxis)
{
    // The rotation has no time and takes effect at once, so the local move that follows starts on
    // an axis already turned by 90 degrees: x must stay and y must change.
    EXPECT_EQ(host.Run(L"rotate e 90"), CommandResult::success);
    EXPECT_EQ(host.Run(L"localmovex e 100 500"), CommandResult::success);
    MotionRun(host, 0.25);
    // Half of the 500 ms gives half of the 100 units. The absolute value leaves open which way
    // along y the turned axis points.
    EXPECT_NEAR(std::abs(Pos().y() - 20), 50, 2);
    // This brings the total to 750 ms, well past the end at 500 ms, so the object must have
    // stopped at 100 and not run on.
    MotionRun(host, 0.5);
    EXPECT_NEAR(std::abs(Pos().y() - 20), 100, 2);
    EXPECT_NEAR(Pos().x(), 10, 1);
    EXPECT_FALSE(TweenMoveHost::Ctrl(*e).IsTweening());
}

TEST_F(TweenMotion, ALocalSpeedGoesOnWithoutEnd)
{
    EXPECT_EQ(host.Run(L"localmovey e -50ups"), CommandResult::success);
    MotionRun(host, 2);
    // -50 units a second for 2 s is -100, so y goes from 20 to -80. No end was given, hence the
    // tween is still there afterwards.
    EXPECT_NEAR(Pos().y(), 20 - 100, 1);
    EXPECT_NEAR(Pos().x(), 10, 1e-3);
    EXPECT_TRUE(TweenMoveHost::Ctrl(*e).IsTweening());
}

TEST_F(TweenMotion, ASpeedMovesAtOnceAndForEverUntilReplaced)
{
    EXPECT_EQ(host.Run(L"speedx e 100"), CommandResult::success);
    MotionRun(host, 1);
    EXPECT_NEAR(Pos().x(), 110, 1);
    MotionRun(host, 1);
    EXPECT_NEAR(Pos().x(), 210, 1);
    // A speed of 0 takes the place of the running one and stops the object at once; the 500 ms do
    // not make it slow down gradually.
    EXPECT_EQ(host.Run(L"speedx e 0 500"), CommandResult::success);
    const float stopped = Pos().x();
    MotionRun(host, 1);
    // Compared exactly, because even a small drift during this second would mean that the old
    // speed tween survived.
    EXPECT_EQ(Pos().x(), stopped);
    EXPECT_FALSE(TweenMoveHost::Ctrl(*e).IsTweening());
    EXPECT_EQ(Pos().y(), 20);
}

TEST_F(TweenMotion, ASpeedWithATimeRampsUpThenHolds)
{
    // With a1 the speed itself grows linearly from 0 to 100 within 1000 ms. The distance in that
    // time is the mean speed of 50 times one second.
    EXPECT_EQ(host.Run(L"speedy e 100 1000 a1"), CommandResult::success);
    // The speed rises evenly over the first second: 50 units, then 100 a second.
    MotionRun(host, 1);
    EXPECT_NEAR(Pos().y(), 20 + 50, 1);
    MotionRun(host, 1);
    EXPECT_NEAR(Pos().y(), 20 + 150, 1);
    EXPECT_TRUE(TweenMoveHost::Ctrl(*e).IsTweening());
}

TEST_F(TweenMotion, AnAccelerationBuildsUpSpeed)
{
    // Distance grows with the square of time, 100 / 2 * t * t: 50 after one second and 200 after
    // two.
    EXPECT_EQ(host.Run(L"accelerationy e 100"), CommandResult::success);
    MotionRun(host, 1);
    EXPECT_NEAR(Pos().y(), 20 + 50, 1);
    MotionRun(host, 1);
    EXPECT_NEAR(Pos().y(), 20 + 200, 1);
    EXPECT_EQ(Pos().x(), 10);
}

TEST_F(TweenMotion, AJumpFollowsItsArc)
{
    EXPECT_EQ(host.Run(L"jumpy e -300 900"), CommandResult::success);
    // Time already run. The loop steps by the difference to the next point, since the jump goes on
    // from one check to the next.
    double t = 0;
    for (const double at : {0.2, 1.0 / 3.0, 0.5, 1.0}) {
        MotionRun(host, at - t);
        t = at;
        // Start speed -300 and acceleration 900 give 20 - 300t + 450t², where 450 is half of 900.
        // The turning point is at t = 1/3 with y = -30; at t = 1 the object is at 170, far past
        // its start, and still going.
        EXPECT_NEAR(Pos().y(), 20 - 300 * at + 450 * at * at, 1) << at;
    }
    EXPECT_TRUE(TweenMoveHost::Ctrl(*e).IsTweening());
}

TEST(TweenMotionLines, TheTweensTheLinesBuild)
{
    // One line with the tween it must leave. Where no tween is expected, the last three fields are
    // not compared.
    struct Case {
        const wchar_t* line;
        CommandResult result;
        // Empty: no tween left on e.
        std::vector<float> extra_data;
        TweenInfo::DurationType duration;
        TweenMethod method;
        // The speed, acceleration and jump rows that leave a tween have 2 here without asking for
        // it; a local move has 0 and gets 2 through skipNone.
        int skip_condition;
    };
    using DT = TweenInfo::DurationType;
    // Stop words add up as bits: X+ is 1, Y+ is 4 and Y- is 8, so Y is 12, and Y with Z+ is 12 +
    // 16 = 28. All is 63, and a single side named before or after it changes nothing. X with Z is
    // 63 - 12 = 51. Accelerations carry the bits in the second of three values.
    const Case cases[] = {
        {L"speedx e 100", CommandResult::success, {0}, DT::timed_open_end, TweenMethod::Linear, 2},
        {L"speedx e 100 stopOnCollisionX+", CommandResult::success, {1}, DT::timed_open_end, TweenMethod::Linear, 2},
        {L"speedx e 100 1000 a2 stopOnCollisionX+", CommandResult::success, {1}, DT::timed_open_end,
         TweenMethod::InQuad, 2},
        {L"speedx e 100 1000 stopOnCollisionY-", CommandResult::success, {8}, DT::timed_open_end, TweenMethod::OutBack,
         2},
        {L"speedz e 10 50ups", CommandResult::success, {0}, DT::unit_per_sec, TweenMethod::Linear, 2},
        {L"speedx e 1 stopOnCollisionAll stopOnCollisionX-", CommandResult::success, {63}, DT::timed_open_end,
         TweenMethod::Linear, 2},
        {L"speedx e 1 stopOnCollisionX- stopOnCollisionAll", CommandResult::success, {63}, DT::timed_open_end,
         TweenMethod::Linear, 2},
        {L"speedx e 1 stopOnCollisionX stopOnCollisionZ whatever", CommandResult::success, {51}, DT::timed_open_end,
         TweenMethod::Linear, 2},
        {L"speedy e 1 stopOnCollisionY stopOnCollisionZ+", CommandResult::success, {28}, DT::timed_open_end,
         TweenMethod::Linear, 2},
        // "skipNone" is not read: it is an unknown stop word.
        {L"speedx e 1 skipNone", CommandResult::success, {0}, DT::timed_open_end, TweenMethod::Linear, 2},
        {L"accelerationx e 5 stopOnCollisionY+", CommandResult::success, {0, 4, 0}, DT::timed_open_end,
         TweenMethod::Linear, 2},
        {L"jumpy e -300 900", CommandResult::success, {-300, 0, 0}, DT::untimed, TweenMethod::Linear, 2},
        {L"jumpy e -300 900 + none", CommandResult::success, {-300, 1, 0}, DT::untimed, TweenMethod::Linear, 2},
        {L"jumpy e -300 900 none -", CommandResult::success, {-300, 0, -1}, DT::untimed, TweenMethod::Linear, 2},
        {L"jumpy e -300 900 x", CommandResult::success, {-300, 0, 0}, DT::untimed, TweenMethod::Linear, 2},
        {L"jumpy e 0 0", CommandResult::success, {}, DT::untimed, TweenMethod::Linear, 2},
        {L"localmovex e 50ups skipNone", CommandResult::success, {}, DT::untimed, TweenMethod::Linear, 2},
        {L"localmovez e 50ups", CommandResult::success, {}, DT::untimed, TweenMethod::Linear, 0},
        {L"speedx e x", CommandResult::error_invalid_input, {}, DT::untimed, TweenMethod::Linear, 0},
        {L"jumpy e 1 x", CommandResult::error_invalid_input, {}, DT::untimed, TweenMethod::Linear, 0},
        {L"localmovex e 5x", CommandResult::error_invalid_input, {}, DT::untimed, TweenMethod::Linear, 0},
        {L"localmovex e skipNone", CommandResult::error_invalid_input, {}, DT::untimed, TweenMethod::Linear, 0},
        {L"directionTrack e 1", CommandResult::success, {}, DT::untimed, TweenMethod::Linear, 0},
    };
    // Each line gets its own host, so a tween left by one row cannot be counted in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(MotionNarrow(c.line));
        TweenMoveHost host;
        ASSERT_TRUE(host.StartEmpty());
        const auto obj = host.AddEmpty(L"e");
        EXPECT_EQ(host.Run(c.line), c.result);
        const auto& tweens = TweenMoveHost::Ctrl(*obj).Tweens();
        // A local move has no extra data even when it works, so an empty list alone does not mean
        // "no tween". For these lines the result decides: "localmovez e 50ups" must leave one,
        // "localmovex e 5x" none.
        const bool local = std::wcsncmp(c.line, L"localmove", 9) == 0;
        if (c.extra_data.empty() && !(local && c.result == CommandResult::success)) {
            EXPECT_TRUE(tweens.empty());
            continue;
        }
        // Fatal on purpose: front() on an empty container is undefined.
        ASSERT_EQ(tweens.size(), 1u);
        EXPECT_EQ(tweens.front().extra_data, c.extra_data);
        EXPECT_EQ(tweens.front().duration.type, c.duration);
        EXPECT_EQ(tweens.front().method, c.method);
        EXPECT_EQ(tweens.front().skip_condition, c.skip_condition);
    }
    TweenMoveHost host;
    ASSERT_TRUE(host.StartEmpty());
    host.AddEmpty(L"e");
    // An unknown word after the jump's numbers does not fail the line; it shows up as one logged
    // error, which the table cannot check.
    EXPECT_EQ(host.Run(L"jumpy e -300 900 x"), CommandResult::success);
    EXPECT_EQ(host.LogCount("(error) invalid input: 'x'"), 1) << host.Log();
}

TEST(TweenMotionEditor, OutsidePlayModeOnlyTimedLocalMovesMove)
{
    struct Case {
        const wchar_t* line;
        float x, y;
    };
    // The first four lines start open-ended motion and must leave e at (10, 20). The timed one
    // lands on 10 + 50 = 60.
    const Case cases[] = {
        {L"speedx e 100", 10, 20},
        {L"accelerationy e 100", 10, 20},
        {L"jumpy e -300 900", 10, 20},
        {L"localmovex e 50ups", 10, 20},
        // Outside play mode a timed tween ends at once.
        {L"localmovex e 50 1000", 60, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MotionNarrow(c.line));
        TweenMoveHost host(Testing::ScriptHost::Options::ForEditor());
        ASSERT_TRUE(host.StartEmpty());
        const auto e = host.AddEmpty(L"e", 10, 20);
        EXPECT_EQ(host.Run(c.line), CommandResult::success);
        // One second is long enough to tell: in play mode "speedx e 100" would have reached about
        // x = 110 by now.
        MotionRun(host, 1);
        EXPECT_NEAR(TweenMoveHost::Pos(*e).x(), c.x, 1e-3);
        EXPECT_NEAR(TweenMoveHost::Pos(*e).y(), c.y, 1e-3);
    }
}

}  // namespace
}  // namespace zav
