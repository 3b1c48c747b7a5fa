// The move, layer, rotation and zoom commands through command lines: where objects end up, the
// tweens the lines push, the options at the end of a line and the '.' wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Location.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Support/CheckCapture.h"
#include "TweenMoveHost.h"

namespace zav {
namespace {

using Testing::TweenMoveHost;

std::string MoveNarrow(const wchar_t* text) { return std::string(text, text + std::wcslen(text)); }

// Compares axis by axis with non-fatal checks, so one failure still reports the other axes.
void MoveExpectNear(const CoreMath::Vector3f& actual, const CoreMath::Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

TEST(TweenMove, LinesPlaceObjectsOnTheirAxesAndLayers)
{
    struct Case {
        const wchar_t* line;
        // Cut down to whole 16 ms steps: 600 gives 37 steps, or 592 ms, and 300 gives 18 steps, or
        // 288 ms. Keep it clearly above the duration in the line, or the move is still running
        // when it is checked.
        double run_ms;
        // Expected end. Names ending in 2 add to the start, so "move2 e 5 -5" goes from (10, 20)
        // to (15, 15); the others give the target itself.
        float x, y, layer;
    };
    // From (10, 20) on layer 0, 16 ms steps.
    const Case cases[] = {
        {L"move e 100 200", 16, 100, 200, 0},
        {L"move e 100 200 500 a3", 600, 100, 200, 0},
        {L"movexyz e 100 200 400 500", 600, 100, 200, 4},
        {L"movexyr e 100 200 3 500", 600, 100, 200, 3},
        {L"movez e 300 500", 600, 10, 20, 3},
        {L"mover e 2", 16, 10, 20, 2},
        {L"layer e 2", 16, 10, 20, 2},
        {L"movex e -5 300", 400, -5, 20, 0},
        {L"movey2 e 50 300", 400, 10, 70, 0},
        {L"move2 e 5 -5", 16, 15, 15, 0},
        {L"mover2 e 2 200", 300, 10, 20, 2},
        // A negative duration is logged and the move is instant.
        {L"move e 30 40 -5", 16, 30, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MoveNarrow(c.line));
        TweenMoveHost host;
        ASSERT_TRUE(host.StartEmpty());
        const auto e = host.AddEmpty(L"e", 10, 20);
        ASSERT_TRUE(e);
        EXPECT_EQ(host.Run(c.line), CommandResult::success);
        host.Steps(static_cast<int>(c.run_ms / 16), 16);
        const CoreMath::Vector3f pos = TweenMoveHost::Pos(*e);
        EXPECT_FLOAT_EQ(pos.x(), c.x);
        EXPECT_FLOAT_EQ(pos.y(), c.y);
        // The layer and the z position are two views of one value, 100 units of z to a layer:
        // "movez e 300" ends on layer 3, and "mover e 2" at z = 200.
        EXPECT_FLOAT_EQ(TweenMoveHost::Transform(*e).GetR(), c.layer);
        EXPECT_FLOAT_EQ(TweenMoveHost::Transform(*e).getZavPositionTLXYZ().z(), c.layer * 100);
        EXPECT_FALSE(TweenMoveHost::Ctrl(*e).IsTweening());
    }
    // A fresh host, so that the count of 1 belongs to this line alone.
    TweenMoveHost host;
    ASSERT_TRUE(host.StartEmpty());
    host.AddEmpty(L"e");
    EXPECT_EQ(host.Run(L"move e 30 40 -5"), CommandResult::success);
    EXPECT_EQ(host.LogCount("duration: -5 < 0"), 1) << host.Log();
}

TEST(TweenMove, ALinearMoveIsHalfwayAtHalfTimeAndExactlyThereAtTheEnd)
{
    TweenMoveHost host;
    ASSERT_TRUE(host.StartEmpty());
    const auto e = host.AddEmpty(L"e");
    // a1 is needed for the halfway check; without a method token the move would ease with OutBack
    // and not be at half the distance at half the time.
    EXPECT_EQ(host.Run(L"move e 100 200 1000 a1"), CommandResult::success);
    // The host shortens the last step to land on 500 ms. Following MoveX is enough for y as well,
    // since one line pushed both tweens with the same time.
    host.StepUntilRun(*e, TweenType::MoveX, 500);
    EXPECT_NEAR(TweenMoveHost::Pos(*e).x(), 50, 2);
    EXPECT_NEAR(TweenMoveHost::Pos(*e).y(), 100, 2);
    host.StepUntilRun(*e, TweenType::MoveX, 1000);
    // One more step, so the checks below do not depend on whether the tween is removed in the step
    // that reaches its end or in the one after.
    host.Step(16);
    // Exact, unlike the halfway check: the end must be the target itself and not a sum of small
    // steps.
    EXPECT_EQ(TweenMoveHost::Pos(*e).x(), 100);
    EXPECT_EQ(TweenMoveHost::Pos(*e).y(), 200);
    EXPECT_FALSE(TweenMoveHost::Ctrl(*e).IsTweening());
}

TEST(TweenMove, TheTweensALinePushes)
{
    struct Case {
        const wchar_t* line;
        // Tweens left on e after the line, by type, with their time and method.
        std::vector<TweenType> types;
        // Both axes share one time: from (0, 0) to (300, 400) is 500 units, which at 100 a second
        // takes 5000 ms. Fractions of a millisecond are cut off, so 1500.7 becomes 1500.
        double overall_ms;
        // Compared, like the time, on each tween found; rows that expect no tween leave both
        // unchecked.
        TweenMethod method;
        bool one_frame_only;
    };
    // From (0, 0).
    const Case cases[] = {
        // Only y changes: the x tween, whose end is its start, is dropped.
        {L"move2 e 0 50 300 a1", {TweenType::MoveY}, 300, TweenMethod::Linear, false},
        // A speed is a time over the distance of both axes together, with any method.
        {L"move e 300 400 100ups a3", {TweenType::MoveX, TweenType::MoveY}, 5000, TweenMethod::OutQuad, false},
        {L"move e 300 400 100ups", {TweenType::MoveX, TweenType::MoveY}, 5000, TweenMethod::Linear, false},
        {L"move e 100 0 1500.7 a1", {TweenType::MoveX}, 1500, TweenMethod::Linear, false},
        // The method token and "oneFrameOnly" both have to stand last.
        {L"move e 100 0 1000 a3 oneFrameOnly", {}, 0, TweenMethod::Linear, false},
        {L"move e 100 0 1000 oneFrameOnly a3", {TweenType::MoveX}, 1000, TweenMethod::OutQuad, false},
        // Without a method token the default applies (OutBack, the system default).
        {L"move e 100 0 1000", {TweenType::MoveX}, 1000, TweenMethod::OutBack, false},
        // A speed of 0 would never arrive: the move is instant.
        {L"move e 100 0 0ups", {}, 0, TweenMethod::Linear, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MoveNarrow(c.line));
        TweenMoveHost host;
        ASSERT_TRUE(host.StartEmpty());
        const auto e = host.AddEmpty(L"e");
        EXPECT_EQ(host.Run(c.line), CommandResult::success);
        // Read straight after the line with no step in between, so this shows what the line itself
        // left behind.
        const auto& tweens = TweenMoveHost::Ctrl(*e).Tweens();
        std::vector<TweenType> types;
        for (const TweenInfo& tween : tweens) {
            types.push_back(tween.tweenType);
            EXPECT_DOUBLE_EQ(tween.duration_overall_ms, c.overall_ms);
            EXPECT_EQ(tween.method, c.method);
            EXPECT_EQ(tween.duration.type, TweenInfo::DurationType::total_time_ms);
        }
        // Comparing the lists checks number and order together, with x before y. For the rows
        // without tweens this is the check that counts.
        EXPECT_EQ(types, c.types);
    }
}

TEST(TweenMove, ASpeedGivesEachObjectItsOwnTime)
{
    TweenMoveHost host;
    ASSERT_TRUE(host.StartEmpty());
    // Placed straight above the target: 300 units at 100 a second take 3 s. The other object
    // starts at (0, 0), 500 units away, and needs 5 s. One line must therefore work out the time
    // for each object separately.
    const auto near = host.AddEmpty(L"near", 300, 100);
    const auto far = host.AddEmpty(L"far");
    EXPECT_EQ(host.Run(L"move near, far 300 400 100ups"), CommandResult::success);
    for (const TweenInfo& tween : TweenMoveHost::Ctrl(*near).Tweens())
        EXPECT_DOUBLE_EQ(tween.duration_overall_ms, 3000);
    for (const TweenInfo& tween : TweenMoveHost::Ctrl(*far).Tweens())
        EXPECT_DOUBLE_EQ(tween.duration_overall_ms, 5000);
}

TEST(TweenMove, OneFrameOnlyEndsAfterOneStep)
{
    TweenMoveHost host;
    ASSERT_TRUE(host.StartEmpty());
    const auto e = host.AddEmpty(L"e");
    const auto f = host.AddEmpty(L"f");
    EXPECT_EQ(host.Run(L"move e 100 0 1000 a1 oneFrameOnly"), CommandResult::success);
    // Here a1 stands last, so oneFrameOnly has no effect and f is still moving after the step that
    // ends e.
    EXPECT_EQ(host.Run(L"move f 100 0 1000 oneFrameOnly a1"), CommandResult::success);
    host.Step(16);
    EXPECT_FALSE(TweenMoveHost::Ctrl(*e).IsTweening());
    // The tween is over, yet the object has not been put on its target: ending after one frame is
    // not the same as finishing the move.
    EXPECT_LT(TweenMoveHost::Pos(*e).x(), 100);
    EXPECT_TRUE(TweenMoveHost::Ctrl(*f).IsTweening());
}

TEST(TweenMove, ObjectTokensAndBadValues)
{
    struct Case {
        const wchar_t* line;
        CommandResult result;
        // Names of the objects that must end at x = 10. The others must still be at 0, which also
        // covers lines that fail: they may not move some of their objects first.
        std::vector<const wchar_t*> moved;
    };
    const Case cases[] = {
        {L"move a, b 10 10 500", CommandResult::success, {L"a", L"b"}},
        {L"move a\u3001 b 10 10", CommandResult::success, {L"a", L"b"}},
        {L"move a b 10 10", CommandResult::error_invalid_input, {}},
        {L"move e 100 x", CommandResult::error_invalid_input, {}},
        {L"move e 10 skipNone", CommandResult::error_invalid_input, {}},
        // A pattern matches whole names only.
        {L"move e.* 10 10", CommandResult::success, {L"e", L"e1", L"e2"}},
        {L"move nobody 10 10 500", CommandResult::success, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MoveNarrow(c.line));
        // The six objects exist for each line. xe1 is there for the pattern row: it contains "e1",
        // but "e.*" does not match its whole name.
        TweenMoveHost host;
        ASSERT_TRUE(host.StartEmpty());
        for (const wchar_t* name : {L"a", L"b", L"e", L"e1", L"e2", L"xe1"})
            host.AddEmpty(name);
        EXPECT_EQ(host.Run(c.line), c.result);
        // 40 steps are 640 ms, enough for the 500 ms moves to arrive.
        host.Steps(40, 16);
        for (const wchar_t* name : {L"a", L"b", L"e", L"e1", L"e2", L"xe1"}) {
            SCOPED_TRACE(MoveNarrow(name));
            // The names are compared by their text, because comparing the pointers of two equal
            // literals is not reliable.
            const bool expected = std::find_if(c.moved.begin(), c.moved.end(), [name](const wchar_t* moved) {
                                      return std::wcscmp(moved, name) == 0;
                                  }) != c.moved.end();
            EXPECT_EQ(TweenMoveHost::Pos(*CObjHelper::getObjWithName(name)).x(), expected ? 10.0f : 0.0f);
        }
    }
}

// An object with a tween control but no place on screen.
class sMoveNoTransform : public NState_Abstract {
public:
    // CTransform is left out and CTweenCtrl put in, so a tween could be pushed on this object
    // although it has no position to change.
    sMoveNoTransform()
    {
        AddComponent<CLocation>();
        AddComponent<CTweenCtrl>();
    }
};

// Wraps the state above in an object that can be handed to the object manager under a name.
class MoveNoTransform : public StateObj<sMoveNoTransform> {
public:
    explicit MoveNoTransform(const std::wstring& name) : StateObj<sMoveNoTransform>(NType::cg, name) {}
};

TEST(TweenMove, AnObjectWithoutATransformIsSkipped)
{
    TweenMoveHost host;
    ASSERT_TRUE(host.StartEmpty());
    const auto e = host.AddEmpty(L"e");
    const auto bare = std::make_shared<MoveNoTransform>(L"bare");
    // Without this "move all" would not reach the object, and the test would pass for the wrong
    // reason.
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(bare));
    // Set up after the objects, right before the line whose checks are of interest.
    Testing::CheckCapture checks;
    EXPECT_EQ(host.Run(L"move all 10 10 500"), CommandResult::success);
    EXPECT_FALSE(TweenMoveHost::Ctrl(*bare).IsTweening());
    // The counterpart: e did get its tween, so the line ran and passed over the bare object
    // without giving up on the rest.
    EXPECT_TRUE(TweenMoveHost::Ctrl(*e).IsTweening());
    EXPECT_EQ(checks.Checks(), 0) << checks.Text();
}

TEST(TweenMove, RangeWordsAndSkipNone)
{
    for (const bool skipNone : {false, true}) {
        SCOPED_TRACE(skipNone ? "skipNone" : "plain");
        TweenMoveHost host;
        ASSERT_TRUE(host.StartEmpty());
        const auto e = host.AddEmpty(L"e");
        // Pushed on top of the stack after e was created, which leaves e in the space below.
        host.Sys().screenSpaceStack.getCurValMod().push_back(
            std::make_shared<Screenspace>(NType::screenspace, L"menu", Screenspace::Properties{0, false}));
        // The object lies in a lower screen space now: a line without a range word misses it.
        EXPECT_EQ(host.Run(L"move e 100 0 1000 a1"), CommandResult::success);
        EXPECT_FALSE(TweenMoveHost::Ctrl(*e).IsTweening());

        // While text is being skipped, a timed move ends at once unless the line says skipNone.
        // Both lines name allScreenSpaces, as they would otherwise miss e.
        host.Sys().sysTextReadMethod = TextReadMethod::read_skip;
        EXPECT_EQ(host.Run(skipNone ? L"move e 100 0 1000 a1 allScreenSpaces skipNone"
                                    : L"move e 100 0 1000 a1 allScreenSpaces"),
                  CommandResult::success);
        host.Step(16);
        if (skipNone) {
            EXPECT_TRUE(TweenMoveHost::Ctrl(*e).IsTweening());
            // A linear move of 100 units in 1000 ms covers at most 1.6 in a 16 ms step, so
            // anything below 10 means it runs at its normal pace.
            EXPECT_LT(TweenMoveHost::Pos(*e).x(), 10);
        } else {
            EXPECT_EQ(TweenMoveHost::Pos(*e).x(), 100);
        }
    }
}

// Runs the move from a script and not as a single line, because the leading '.' makes the script
// wait. The variable set on the last script line shows whether the script has read on, and the
// held object lets a test follow or destroy it meanwhile.
class TweenMoveWait : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Start("empty e 0 0 0\n.move e 100 200 1000 a1\nvar after = 1\n"));
        // This one step has to create the object and start the move, since the lookup below needs
        // the object.
        host.Step(16);
        e = CObjHelper::getObjWithName(L"e");
        ASSERT_TRUE(e);
    }
    // VarText gives "<missing>" as long as the variable has not been set, so no value of it needs
    // to be compared.
    bool ReadOn() { return host.VarText(L"after") != "<missing>"; }

    TweenMoveHost host;
    std::shared_ptr<NObj> e;
};

TEST_F(TweenMoveWait, TheScriptWaitsUntilTheMoveEnds)
{
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_CMDFIN);
    // Stops 100 ms before the end, to show that the script is held for the whole move and not just
    // for its first steps.
    host.StepUntilRun(*e, TweenType::MoveX, 900);
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_CMDFIN);
    EXPECT_FALSE(ReadOn());
    host.StepUntilRun(*e, TweenType::MoveX, 1000);
    // Gives the script time to notice the end of the move and to read the next line.
    host.Steps(2, 16);
    EXPECT_TRUE(ReadOn());
    // The move pushes an x and a y tween, yet the wait must be reported as complete once.
    EXPECT_EQ(host.LogCount("[CTweenMgr::execTween] SYNC_EXEC COMPLETE. name: 'e', duration: 1000ms"), 1)
        << host.Log();
}

TEST_F(TweenMoveWait, DestroyingTheObjectEndsTheWait)
{
    // At most 64 ms of the 1000 have run by now, so the script is held by a move that is far from
    // over.
    host.Steps(3, 16);
    ASSERT_FALSE(ReadOn());
    e->Destroy();
    // Two steps could not have finished the move; if the script reads on, destroying the object is
    // what released it.
    host.Steps(2, 16);
    EXPECT_TRUE(ReadOn());
}

TEST(TweenMove, LinesThatPushNoTimedTweenDoNotWait)
{
    // Three ways to end up without a timed tween: no duration, no object of that name, and a speed
    // of 0. Waiting in any of these cases would hold the script for an end that does not come.
    for (const char* line : {".move e 100 200\n", ".move nobody 1 1 500\n", ".move e 100 0 0ups\n"}) {
        SCOPED_TRACE(line);
        TweenMoveHost host;
        ASSERT_TRUE(host.Start(std::string("empty e 0 0 0\n") + line + "var after = 1\n"));
        // 48 ms, well below the 500 ms in the second line, so a wrong wait would still be seen.
        host.Steps(3, 16);
        EXPECT_NE(host.VarText(L"after"), "<missing>");
        EXPECT_NE(host.Main()->getParserState(), ParserState::WAIT_CMDFIN);
    }
}

// A name pattern refused for its length, or too costly for a name, moves nothing; one error names
// it, and the script goes on.
TEST(TweenMove, ARefusedNamePatternMovesNothingAndTheScriptGoesOn)
{
    // The run of a's can be shared out among the eight "a*" in a huge number of ways, and each
    // fails because a "c" and not a "b" follows. A matcher that goes back and tries them in turn
    // needs far too long.
    const std::string name = std::string(30, 'a') + "cb";
    struct Case {
        std::string pattern;
        const char* logged;
    };
    // The first pattern is refused for itself, with 30000 brackets on either side of one letter.
    // The second is short and valid and becomes costly only against the name above.
    const Case cases[] = {
        {"\"" + std::string(30000, '(') + "a" + std::string(30000, ')') + "\"",
         "(error) [getObjsWithNameRegex] regex error: \"((("},
        {"a*a*a*a*a*a*a*a*b", "(error) move: pattern too costly: 'a*a*a*a*a*a*a*a*b'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        TweenMoveHost host;
        // The '.' is part of the test: a refused pattern must not leave the script waiting for a
        // move that was not started.
        ASSERT_TRUE(host.Start("empty " + name + " 0 0 0\n.move " + c.pattern + " 10 10 300\nvar after = 1\n"));
        ASSERT_TRUE(host.StepUntil([&host] { return host.VarText(L"after") != "<missing>"; }));
        EXPECT_EQ(host.LogCount(c.logged), 1);
        // Counts errors of any kind, so a refusal that set off further errors would fail here. The
        // log is cut because the first pattern alone has 60001 characters.
        EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log().substr(0, 2000);
        // The name is plain ASCII, so widening it character by character gives the right text. x
        // must be 0 and not the 10 of the line.
        EXPECT_EQ(TweenMoveHost::Pos(*CObjHelper::getObjWithName(std::wstring(name.begin(), name.end()))).x(), 0.0f);
    }
}

TEST(TweenMove, TheUnknownMethodEasesLinearlyWithOneError)
{
    TweenMoveHost host;
    ASSERT_TRUE(host.StartEmpty());
    const auto e = host.AddEmpty(L"e");
    Testing::CheckCapture checks;
    EXPECT_EQ(host.Run(L"move e 100 0 1000 a22"), CommandResult::success);
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(TweenMoveHost::Tween(*e, TweenType::MoveX));
    EXPECT_EQ(TweenMoveHost::Tween(*e, TweenType::MoveX)->method, TweenMethod::Linear);
    host.StepUntilRun(*e, TweenType::MoveX, 500);
    // Linear in effect and not just by name: half the time gives half the distance.
    EXPECT_NEAR(TweenMoveHost::Pos(*e).x(), 50, 2);
    EXPECT_EQ(checks.Checks(), 0);
    host.Log();  // waits for the log worker
    // Many steps have used the method by now, but the error may appear once and not once a step.
    EXPECT_EQ(checks.Count("tween method 'a22' is unknown"), 1) << checks.Text();
}


TEST(TweenTurn, RotationsAndZoomsEndOnTheirAxes)
{
    struct Case {
        const wchar_t* line;
        CommandResult result;
        // Angles come back within one turn: -30 is read as 330, and 720 as 0.
        CoreMath::Vector3f rotation;
        // One zoom value applies to all three axes, two leave z at 100. zoom2 adds to the current
        // scale: 50% gives 150, and -10% gives 90. A value without its percent sign is refused and
        // changes nothing.
        CoreMath::Vector3f scale;
    };
    // From no rotation and 100% on every axis, after 2.5 s.
    const Case cases[] = {
        {L"rotate e 90 500", CommandResult::success, {0, 0, 90}, {100, 100, 100}},
        {L"rotatez e 90 500", CommandResult::success, {0, 0, 90}, {100, 100, 100}},
        {L"rotatex e 30", CommandResult::success, {30, 0, 0}, {100, 100, 100}},
        {L"rotatey2 e -30 500", CommandResult::success, {0, 330, 0}, {100, 100, 100}},
        // Twice round, back where it began.
        {L"rotate2 e 720 2000", CommandResult::success, {0, 0, 0}, {100, 100, 100}},
        {L"zoom e 150% 1000", CommandResult::success, {0, 0, 0}, {150, 150, 150}},
        {L"zoom e 150% 120% 1000", CommandResult::success, {0, 0, 0}, {150, 120, 100}},
        {L"zoom e 150% 120% 80% 1000", CommandResult::success, {0, 0, 0}, {150, 120, 80}},
        {L"zoom2 e 50% 500", CommandResult::success, {0, 0, 0}, {150, 150, 150}},
        {L"zoom2 e 50% -10% 500", CommandResult::success, {0, 0, 0}, {150, 90, 100}},
        {L"zoomy e 40% 500", CommandResult::success, {0, 0, 0}, {100, 40, 100}},
        {L"zoomz2 e 10%", CommandResult::success, {0, 0, 0}, {100, 100, 110}},
        {L"zoom e 150 1000", CommandResult::error_invalid_input, {0, 0, 0}, {100, 100, 100}},
        {L"zoomx e", CommandResult::error_invalid_input, {0, 0, 0}, {100, 100, 100}},
        {L"zoomx e 50", CommandResult::error_invalid_input, {0, 0, 0}, {100, 100, 100}},
        {L"rotate e x 500", CommandResult::error_invalid_input, {0, 0, 0}, {100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MoveNarrow(c.line));
        TweenMoveHost host;
        ASSERT_TRUE(host.StartEmpty());
        const auto e = host.AddEmpty(L"e");
        EXPECT_EQ(host.Run(c.line), c.result);
        // 2560 ms, past the longest line of 2000 ms.
        host.Steps(160, 16);
        const CTransform& transform = TweenMoveHost::Transform(*e);
        MoveExpectNear(transform.GetRotation(), c.rotation, 1e-3f);
        MoveExpectNear(transform.GetScale(), c.scale, 1e-3f);
        EXPECT_FALSE(TweenMoveHost::Ctrl(*e).IsTweening());
    }
}

TEST(TweenTurn, ARotationRunsThroughTheNumbersBetweenItsAngles)
{
    TweenMoveHost host;
    ASSERT_TRUE(host.StartEmpty());
    const auto e = host.AddEmpty(L"e");
    // Puts the start angle at 10 at once, so that the timed turn has a known beginning.
    EXPECT_EQ(host.Run(L"rotate e 10"), CommandResult::success);
    EXPECT_EQ(host.Run(L"rotate e 350 500 a1"), CommandResult::success);
    float previous = 10;
    for (const double at : {125.0, 250.0, 375.0}) {
        host.StepUntilRun(*e, TweenType::RotateZ, at);
        const float angle = TweenMoveHost::Transform(*e).GetRotation().z();
        // The turn covers the 340 degrees upwards, not the 20 back through 0: 95 at 125 ms, 180 at
        // 250 ms and 265 at 375 ms.
        EXPECT_NEAR(angle, 10 + 340 * at / 500, 1) << at;
        // A turn the short way would go down from 10, so rising angles rule it out.
        EXPECT_GT(angle, previous);
        previous = angle;
    }
}

TEST(TweenTurn, ASpeedIsTimedPerAxisAndOnlyWithLinear)
{
    struct Case {
        const wchar_t* line;
        // Times in the order in which the tweens were pushed, with the z zoom left out.
        std::vector<double> overall_ms;
        int errors;
    };
    // 90 degrees at 45 a second take 2000 ms. For the zoom, x has 50 to go and y 200, which at 50
    // a second gives 1000 and 4000 ms; a move would share one time between its axes. With a3 the
    // line is refused with an error and pushes nothing.
    const Case cases[] = {
        {L"rotate e 90 45ups", {2000}, 0},
        {L"rotate e 90 45ups a1", {2000}, 0},
        {L"rotate e 90 45ups a3", {}, 1},
        // Each axis by its own distance.
        {L"zoom e 150% 300% 50ups", {1000, 4000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MoveNarrow(c.line));
        TweenMoveHost host;
        ASSERT_TRUE(host.StartEmpty());
        const auto e = host.AddEmpty(L"e");
        // Drops what starting the host and creating the object may have logged, so the count below
        // is that of the line.
        host.ClearLog();
        // Holds for the a3 row too: the refusal is visible in the log and in the missing tween,
        // not in the result.
        EXPECT_EQ(host.Run(c.line), CommandResult::success);
        std::vector<double> overall;
        for (const TweenInfo& tween : TweenMoveHost::Ctrl(*e).Tweens())
            if (tween.tweenType != TweenType::ZoomZ)
                overall.push_back(tween.duration_overall_ms);
        EXPECT_EQ(overall, c.overall_ms);
        EXPECT_EQ(host.LogCount("cannot use unit_per_sec tween on acceleration != TweenMethod::Linear"), c.errors);
    }
}

}  // namespace
}  // namespace zav
