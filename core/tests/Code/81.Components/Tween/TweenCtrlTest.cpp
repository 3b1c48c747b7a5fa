// An object's tween control: which tweens it takes, how it steps them, its timed command queue, its
// questions, its save form and its copies.
#include "Code/81.Components/Tween/TweenCtrl.h"

#include <gtest/gtest.h>

#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Playable.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Support/CheckCapture.h"
#include "Support/TweenScene.h"

namespace zav {
namespace {

using Testing::TweenScene;
using DT = TweenInfo::DurationType;

class TweenCtrlTest : public ::testing::Test {
protected:
    TweenInfo Move(float from, float to, double ms = 1000, TweenType type = TweenType::MoveX)
    {
        return TweenScene::Make(fader.get(), type, {from}, {to}, ms);
    }
    // The last argument makes it a fade-out. Such a tween counts as a killing one: when it ends,
    // it ends its object. With false the same alpha change from 255 to 0 leaves the object alive.
    TweenInfo Fade(bool out, double ms = 1000)
    {
        return TweenScene::Make(fader.get(), TweenType::Colour, {255, 255, 255, 255}, {255, 255, 255, 0}, ms,
                                TweenMethod::Linear, out);
    }
    // Takes the tween by value, so temporaries can be passed and a test can push the same prepared
    // tween again later.
    bool Push(TweenInfo tween) { return fader->Ctrl().PushTween(tween); }
    // Lists the types in the order the control stores them, which lets a test check count and
    // order in one comparison.
    std::vector<TweenType> Types()
    {
        std::vector<TweenType> types;
        for (const TweenInfo& tween : fader->Ctrl().Tweens())
            types.push_back(tween.tweenType);
        return types;
    }

    // Must stay above fader, whose initializer calls scene.AddObj; members are initialized in the
    // order they are declared.
    TweenScene scene;
    std::shared_ptr<Testing::TweenObj> fader = scene.AddObj(L"fader");
};

TEST_F(TweenCtrlTest, PushRules)
{
    CTweenCtrl& ctrl = fader->Ctrl();
    EXPECT_TRUE(Push(Move(0, 100)));
    // Same type as the running tween, so it takes that one's place instead of joining it, and
    // starts from its own value 50.
    EXPECT_TRUE(Push(Move(50, 100)));
    ASSERT_EQ(ctrl.Tweens().size(), 1u);
    EXPECT_TRUE(ctrl.Tweens().front().replaced_previous);
    EXPECT_EQ(ctrl.Tweens().front().initVals.front(), 50.0f);

    // Synchronous and killing tweens are never replaced.
    ctrl.ClearTweens();
    TweenInfo sync = Move(0, 100);
    sync.isSyncCmd = true;
    EXPECT_TRUE(Push(sync));
    // A plain MoveX after a synchronous one is added beside it; replacing would remove the tween a
    // script may be waiting for.
    EXPECT_TRUE(Push(Move(0, 200)));
    EXPECT_EQ(Types(), (std::vector<TweenType>{TweenType::MoveX, TweenType::MoveX}));

    // Colours run side by side; a second fade-out is dropped.
    ctrl.ClearTweens();
    EXPECT_TRUE(Push(Fade(false)));
    EXPECT_TRUE(Push(Fade(false)));
    EXPECT_TRUE(Push(Fade(true)));
    // The push still reports true although nothing is added: four pushes leave three tweens.
    EXPECT_TRUE(Push(Fade(true)));
    EXPECT_EQ(ctrl.Tweens().size(), 3u);
    EXPECT_TRUE(ctrl.HasKillingTween());

    // Equal values are not added, but still take the place of a running tween of their type.
    ctrl.ClearTweens();
    EXPECT_TRUE(Push(Move(0, 100)));
    // A move from 5 to 5 has nothing to do, yet the running 0 to 100 move is taken out, so the
    // list ends up empty while the push returns true.
    EXPECT_TRUE(Push(Move(5, 5)));
    EXPECT_TRUE(ctrl.Tweens().empty());
    // Has no values at all, neither start nor end. That must not count as "equal values", or the
    // delayed destroy would be dropped.
    TweenInfo destroyLater = TweenScene::Make(fader.get(), TweenType::DelayedDestroy, {}, {}, 100);
    EXPECT_TRUE(Push(destroyLater));
    EXPECT_EQ(Types(), (std::vector<TweenType>{TweenType::DelayedDestroy}));
    ctrl.ClearTweens();

    // An instant tween is done inside the push.
    EXPECT_TRUE(Push(Move(0, 100, 0)));
    EXPECT_TRUE(ctrl.Tweens().empty());

    Testing::CheckCapture capture;
    // Two start values against one end value: the push fails with a check and stores nothing.
    TweenInfo uneven = TweenScene::Make(fader.get(), TweenType::MoveY, {0, 1}, {1}, 100);
    EXPECT_FALSE(Push(uneven));
    EXPECT_GE(capture.Checks(), 1);
    EXPECT_TRUE(ctrl.Tweens().empty());
}

TEST_F(TweenCtrlTest, ExcludedTypes)
{
    CTweenCtrl& ctrl = fader->Ctrl();
    // Types set here are refused outright: the push returns false and raises a check. The 8 in the
    // message is the numeric value of MoveX.
    ctrl.SetExcludedTweenTypes({TweenType::MoveX});
    Testing::CheckCapture capture;
    EXPECT_FALSE(Push(Move(0, 100)));
    EXPECT_EQ(capture.Count("cannot apply tween type: 8 to this object"), 1);
    ctrl.SetExcludedTweenTypes({});

    EXPECT_TRUE(Push(Move(0, 100)));
    // A request is made under a name, here "a", and also reaches tweens already running: it sets
    // their duration to 0 and leaves them in the list until they are stepped.
    ctrl.RequestExcludedTweenTypes({TweenType::MoveX}, L"a");
    // A running tween of a withheld type ends at its next step.
    EXPECT_EQ(ctrl.Tweens().front().duration_overall_ms, 0.0);
    ctrl.ClearTweens();

    // While the request stands, a plain tween of the type is accepted but leaves nothing running.
    // A synchronous one is refused with false instead, as the next push shows.
    EXPECT_TRUE(Push(Move(0, 100)));
    EXPECT_TRUE(ctrl.Tweens().empty());
    TweenInfo sync = Move(0, 100);
    sync.isSyncCmd = true;
    EXPECT_FALSE(Push(sync));
    EXPECT_EQ(capture.Count("cannot apply tween type: 8 to this object. requested excluded right now."), 1);
    // Only the requested type is affected; MoveY is taken as usual.
    EXPECT_TRUE(Push(Move(0, 100, 1000, TweenType::MoveY)));

    // Giving back the type under the same name "a" lifts the request, after which both the plain
    // and the synchronous move are accepted.
    ctrl.ApplyToTypes({TweenType::MoveX}, L"a");
    EXPECT_TRUE(Push(Move(0, 100)));
    EXPECT_TRUE(ctrl.IsTweeningType({TweenType::MoveX}));
    EXPECT_TRUE(Push(sync));
    EXPECT_TRUE(ctrl.HasSyncTween());
}

TEST_F(TweenCtrlTest, UpdatesStepTheNormalTweensAndTheFixedStepTheOthers)
{
    CTweenCtrl& ctrl = fader->Ctrl();
    EXPECT_TRUE(Push(Move(0, 100)));
    // An open-ended tween. Ordinary updates pass it over; only UpdateObj_Fixed advances it, so its
    // passed_ms tells which of the two paths has run.
    TweenInfo open(fader.get(), TweenType::MoveY, TweenMethod::OutQuad, {DT::timed_open_end, 100, false}, {0}, {1},
                   false);
    EXPECT_TRUE(Push(open));
    fader->Step(16);
    fader->Step(16);
    // The first step of a tween counts as 1 ms whatever time has passed, the following ones in
    // full: 1 + 16 = 17.
    EXPECT_EQ(ctrl.Tweens().front().passed_ms, 17.0);
    EXPECT_EQ(ctrl.Tweens().back().passed_ms, 0.0);

    // The fixed step is given a frame id for this one call, then the id goes back to -1 so that
    // later steps don't run under it.
    CoreHelper::CoreVars().core_fixedupdate_frame_id = 3;
    fader->UpdateObj_Fixed(20);
    CoreHelper::CoreVars().core_fixedupdate_frame_id = -1;
    EXPECT_EQ(ctrl.Tweens().front().passed_ms, 17.0);
    // The first-step rule holds here as well: 20 ms were passed in, 1 ms is counted.
    EXPECT_EQ(ctrl.Tweens().back().passed_ms, 1.0);

    // Time in a frame whose object pass has run already is refused.
    Testing::CheckCapture capture;
    // Runs the object pass of the current frame with no time, so that the direct Update that
    // follows comes too late: it raises one check and adds nothing to the 17 ms.
    fader->UpdateObj(0);
    ctrl.Update(16);
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(ctrl.Tweens().front().passed_ms, 17.0);

    // 17 + 70 * 16 = 1137 ms ends the 1000 ms move. The open-ended tween stays, since these steps
    // don't advance it.
    for (int i = 0; i < 70; ++i)
        fader->Step(16);
    EXPECT_EQ(Types(), (std::vector<TweenType>{TweenType::MoveY}));
}

TEST_F(TweenCtrlTest, APausedObjectHoldsItsTweensUntilATweenIsPushed)
{
    // The play state that the tween control looks at lives in this component of the object's
    // state.
    CPlayable& playable = fader->GetState(NStateGetMethod::PUSH).AddComponent<CPlayable>(PlayState::playing);
    CTweenCtrl& ctrl = fader->Ctrl();
    EXPECT_TRUE(Push(Move(0, 100)));
    fader->Step(16);
    playable.SetPlayState(PlayState::paused);
    fader->Step(16);
    fader->Step(16);
    // Only the step before the pause was counted, as 1 ms; the two paused steps add nothing.
    EXPECT_EQ(ctrl.Tweens().front().passed_ms, 1.0);

    Testing::CheckCapture capture;
    // Pushing any tween sets a paused object playing again, which also sets the older tweens
    // going.
    EXPECT_TRUE(Push(Fade(false)));
    EXPECT_EQ(capture.Count("push tween on a CPlayable::paused. re-running. name:'fader'"), 1);
    EXPECT_EQ(playable.GetPlayState(), PlayState::playing);
    fader->Step(16);
    // 1 + 16 = 17: the older move goes on where it stood, and the time spent paused is not made
    // up.
    EXPECT_EQ(ctrl.Tweens().front().passed_ms, 17.0);
}

TEST_F(TweenCtrlTest, AnEndingTweenEndsItsObjectAfterThePass)
{
    // Both tweens last 100 ms and so end in the same pass. The fade-out ends the object, although
    // another tween of it is being finished at the same time.
    EXPECT_TRUE(Push(Fade(true, 100)));
    EXPECT_TRUE(Push(Move(0, 100)));
    // Steps count 1, 50 and 50 ms, so the third one passes 100. The limit of ten keeps a tween
    // that never ends from hanging the test, and the state check avoids stepping an object that
    // has ended.
    for (int i = 0; i < 10 && !is_terminated_state(fader->GetRunState()); ++i)
        fader->Step(50);
    EXPECT_TRUE(is_terminated_state(fader->GetRunState()));
    // Ending released the object's tweens.
    EXPECT_TRUE(fader->Ctrl().Tweens().empty());
}

TEST_F(TweenCtrlTest, TimedCommandsRunAfterTheirWaitsAsTheObjectsLines)
{
    CTweenCtrl& ctrl = fader->Ctrl();
    // Due commands are handed to the parser manager as temporaries. Nothing here takes them out
    // again, so the list only grows and its length tells how many have run.
    const auto queued = [] {
        std::vector<std::wstring> lines;
        for (const auto& temporary : CParserMgr::GetInstance().GetTemporaries()) {
            EXPECT_EQ(temporary.source, L"obj: 'fader'");
            lines.push_back(temporary.line);
        }
        return lines;
    };
    Testing::CheckCapture capture;
    // A negative wait is refused with a check; nothing is queued.
    EXPECT_FALSE(ctrl.PushTweenStackEntry({-1, L"never"}));
    EXPECT_EQ(capture.Count("cannot add duration < 0 to tween stack."), 1);
    EXPECT_TRUE(ctrl.PushTweenStackEntry({500, L"first"}));
    EXPECT_TRUE(ctrl.PushTweenStackEntry({200, L"second"}));
    // Entries still waiting count as unfinished, even though the object has no tween.
    EXPECT_FALSE(ctrl.HasFinishedTweening());

    std::vector<int> ranAt;
    size_t seen = 0;
    for (int ms = 10; ms <= 1000; ms += 10) {
        fader->Step(10);
        if (queued().size() > seen) {
            seen = queued().size();
            ranAt.push_back(ms);
        }
    }
    // The waits follow one another: the second starts when the first is over, giving 500 and 500 +
    // 200 = 700. Unlike a tween's first step, each 10 ms step counts in full here.
    EXPECT_EQ(ranAt, (std::vector<int>{500, 700}));
    EXPECT_EQ(queued(), (std::vector<std::wstring>{L"first", L"second"}));
    EXPECT_TRUE(ctrl.HasFinishedTweening());
}

TEST_F(TweenCtrlTest, SkippedTextRunsOneTimedCommandPerUpdate)
{
    CTweenCtrl& ctrl = fader->Ctrl();
    for (const wchar_t* line : {L"a", L"b", L"c"})
        ctrl.PushTweenStackEntry({100000, line});
    // The entries wait 100000 ms each, so whatever runs after a 1 ms step runs because of the skip
    // mode. Each update releases one entry and leaves the rest for the next, which keeps their
    // order.
    scene.sysVars().sysTextReadMethod = TextReadMethod::read_skip;
    fader->Step(1);
    EXPECT_EQ(CParserMgr::GetInstance().GetTemporaries().size(), 1u);
    fader->Step(1);
    EXPECT_EQ(CParserMgr::GetInstance().GetTemporaries().size(), 2u);
}

TEST_F(TweenCtrlTest, TimeWaitedBeforeAClearCountsForTheNextEntry)
{
    CTweenCtrl& ctrl = fader->Ctrl();
    ctrl.PushTweenStackEntry({500, L"dropped"});
    for (int i = 0; i < 30; ++i)
        fader->Step(10);
    // Drops the entries but keeps the 300 ms already waited.
    ctrl.ClearTweenStack();
    EXPECT_TRUE(ctrl.TweenStack().empty());
    ctrl.PushTweenStackEntry({500, L"next"});
    // 300 + 190 = 490 ms is still short of the new entry's 500; the single step after it reaches
    // 500 exactly and runs the command.
    for (int i = 0; i < 19; ++i)
        fader->Step(10);
    EXPECT_TRUE(CParserMgr::GetInstance().GetTemporaries().empty());
    fader->Step(10);
    EXPECT_EQ(CParserMgr::GetInstance().GetTemporaries().size(), 1u);
}

TEST_F(TweenCtrlTest, FinishedTweeningTable)
{
    // "Finished" here also covers tweens that would never end by themselves: endless loops,
    // open-ended tweens and those that stay at their end. Waiting for these would take forever, so
    // only a tween with a real end counts as unfinished.
    struct Case {
        const char* what;
        int32_t play_type;
        int32_t reps;
        DT type;
        bool finished;
    };
    const std::vector<Case> cases = {
        {"an endless loop", 1, -1, DT::total_time_ms, true},
        {"an endless back and forth", 2, -1, DT::total_time_ms, true},
        {"a counted loop", 1, 3, DT::total_time_ms, false},
        {"a plain timed tween", 0, -1, DT::total_time_ms, false},
        {"an open-ended tween", 0, -1, DT::timed_open_end, true},
        {"a tween that stays at its end", 3, -1, DT::total_time_ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTweenCtrl& ctrl = fader->Ctrl();
        ctrl.ClearTweens();
        TweenInfo tween(fader.get(), TweenType::MoveX, TweenMethod::Linear, {c.type, 1000, false}, {0}, {100}, false);
        tween.tween_play_type = c.play_type;
        // The -1 means endless only for the looping play types 1 and 2. With play type 0 it
        // changes nothing, so the plain timed tween is still unfinished.
        tween.SetRepetitions(c.reps);
        ASSERT_TRUE(Push(tween));
        ASSERT_EQ(ctrl.Tweens().size(), 1u);
        EXPECT_EQ(ctrl.HasFinishedTweening(), c.finished);
    }
}

TEST_F(TweenCtrlTest, Questions)
{
    CTweenCtrl& ctrl = fader->Ctrl();
    EXPECT_FALSE(ctrl.IsTweening());
    EXPECT_TRUE(Push(Move(0, 100)));
    TweenInfo sync = Move(0, 100, 1000, TweenType::RotateZ);
    sync.isSyncCmd = true;
    EXPECT_TRUE(Push(sync));
    EXPECT_TRUE(ctrl.IsTweening());
    // One match among the given types is enough: Volume isn't running, RotateZ is.
    EXPECT_TRUE(ctrl.IsTweeningType({TweenType::RotateZ, TweenType::Volume}));
    EXPECT_FALSE(ctrl.IsTweeningType({TweenType::Volume}));
    EXPECT_EQ(ctrl.GetTweenOfType(TweenType::RotateZ)->tweenType, TweenType::RotateZ);
    EXPECT_FALSE(ctrl.GetTweenOfType(TweenType::Colour));
    EXPECT_EQ(ctrl.GetSyncTween()->tweenType, TweenType::RotateZ);
    EXPECT_TRUE(ctrl.HasTweenInCurrentScreenspace());
    EXPECT_FALSE(ctrl.HasKillingTween());

    // A synchronous tween of a child counts for the parent.
    const auto parent = scene.AddObj(L"parent");
    EXPECT_FALSE(parent->Ctrl().HasSyncTweenInTree());
    // The parent has no tween of its own, so the answer after attaching can only come from the
    // child.
    ASSERT_TRUE(Testing::SceneFixture::Attach(*parent, fader));
    EXPECT_TRUE(parent->Ctrl().HasSyncTweenInTree());

    // Both tweens last 1000 ms, yet after this call a single 16 ms step is enough to end them.
    ctrl.FinishTweens();
    fader->Step(16);
    EXPECT_FALSE(ctrl.IsTweening());
}

TEST_F(TweenCtrlTest, SavedControlsLoadBackAndTargetTheirOwnerAgain)
{
    CTweenCtrl& ctrl = fader->Ctrl();
    EXPECT_TRUE(Push(Move(0, 100)));
    EXPECT_TRUE(Push(Fade(false)));
    ctrl.SetExcludedTweenTypes({TweenType::Colour, TweenType::HSL});
    // The quotes in the command check that the text survives the way into XML and back.
    ctrl.PushTweenStackEntry({250, L"log \"later\""});

    pugi::xml_document doc;
    pugi::xml_node components = doc.append_child("components");
    ctrl.SaveToData(components);
    const std::unique_ptr<CTweenCtrl> loaded = CTweenCtrl::CreateFromData(components.first_child());
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(*loaded == ctrl);
    EXPECT_EQ(loaded->ExcludedTweenTypes(), (CTweenCtrl::TweenTypeSet{TweenType::Colour, TweenType::HSL}));
    EXPECT_EQ(loaded->TweenStack().front().command, L"log \"later\"");

    // Put into the object's record, the loaded tweens step the object again.
    const auto other = scene.AddObj(L"other");
    // The tweens were saved from "fader" but are placed in another object, to show that the owner
    // decides the target and not the saved name.
    other->GetState(NStateGetMethod::PUSH).EmplaceComponent(loaded->Clone());
    CTweenCtrl& placed = other->Ctrl();
    // After loading, the target is still a name; the first step of the owner replaces it with a
    // pointer to that owner.
    ASSERT_TRUE(std::holds_alternative<std::wstring>(placed.Tweens().front().target));
    other->Step(16);
    for (const TweenInfo& tween : placed.Tweens())
        EXPECT_EQ(std::get<NObj*>(tween.target), other.get());

    Testing::CheckCapture capture;
    // The element's name must match the type, so an element called "CTweenMgr" gives null.
    EXPECT_FALSE(CTweenCtrl::CreateFromData(doc.append_child("CTweenMgr")));
    pugi::xml_node bad = doc.append_child("CTweenCtrl");
    // One tween with an invalid type makes the whole control fail to load, rather than being left
    // out.
    bad.append_child("TweenInfo").append_attribute("tweenType").set_value(200);
    EXPECT_FALSE(CTweenCtrl::CreateFromData(bad));
    EXPECT_EQ(capture.Count("invalid tweenType: 200"), 1);
}

TEST_F(TweenCtrlTest, InThePlayerACopyKeepsOnlyTheExcludedTypes)
{
    CTweenCtrl& ctrl = fader->Ctrl();
    EXPECT_TRUE(Push(Move(0, 100)));
    ctrl.SetExcludedTweenTypes({TweenType::Jump});
    ctrl.PushTweenStackEntry({10, L"x"});
    CoreVariables& core = CoreHelper::CoreVars();
    // app_type is global and outlives the test, so it is kept here and put back once both copies
    // are made.
    const int32_t appType = core.app_type.load();

    // With 1, the player, a copy drops running tweens and timed commands and keeps just the
    // excluded types. With 3 the copy is complete and equal to the original.
    core.app_type = 1;
    const std::unique_ptr<CComponent> player = ctrl.Clone();
    core.app_type = 3;
    const std::unique_ptr<CComponent> other = ctrl.Clone();
    core.app_type = appType;

    const auto& playerCopy = static_cast<const CTweenCtrl&>(*player);
    EXPECT_TRUE(playerCopy.Tweens().empty());
    EXPECT_TRUE(playerCopy.TweenStack().empty());
    EXPECT_EQ(playerCopy.ExcludedTweenTypes(), CTweenCtrl::TweenTypeSet{TweenType::Jump});
    EXPECT_TRUE(static_cast<const CTweenCtrl&>(*other) == ctrl);
}

}  // namespace
}  // namespace zav
