/*
 * Tests which state a CPlayable goes by, what it tells its listener and what it stores. The state
 * can come from its own record, from a playable ancestor or from a source function standing for a
 * player, and the tests set these to different values so that the expected result shows which one
 * was used. Listeners write (state, previous) pairs into a shared list. Tests with a scene write
 * through a pushed record and read through a fresh Get, because moving the scene's line can change
 * which record is current.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Code/81.Components/Playable.h"
#include "CommonFixture.h"
#include "Support/CheckCapture.h"

namespace zav::Testing {
namespace {

using PlayProbe = ProbeWith<CPlayable>;
using Calls = std::vector<std::pair<PlayState, PlayState>>;

// A listener that records its calls into a list the test keeps.
CPlayable::ChangeListener Recorder(const std::shared_ptr<Calls>& calls)
{
    // Capturing the shared pointer by value keeps the list alive as long as a component holds the
    // listener. In the scene tests the components outlive the test's own pointer, because the
    // scene is declared first and so destroyed last.
    return [calls](PlayState state, PlayState previous) { calls->emplace_back(state, previous); };
}

TEST(PlayableTest, SettingPlayingTwiceTellsTheListenerOnce)
{
    auto calls = std::make_shared<Calls>();
    CPlayable playable;
    playable.SetChangeListener(Recorder(calls));
    playable.SetPlayState(PlayState::playing);
    playable.SetPlayState(PlayState::playing);
    // A repeated state is dropped whole: had the second call been recorded, the previous state
    // would now be playing instead of not_started.
    EXPECT_EQ(*calls, (Calls{{PlayState::playing, PlayState::not_started}}));
    EXPECT_EQ(playable.GetPlayState(), PlayState::playing);
    EXPECT_EQ(playable.GetPreviousPlayState(), PlayState::not_started);
}

TEST(PlayableTest, TheSourceReportIsTheCurrentState)
{
    auto calls = std::make_shared<Calls>();
    // The stored state differs from the one the source reports. If the stored one were used, the
    // pair below would read (paused, stopped) instead of (paused, playing).
    CPlayable playable(PlayState::stopped);
    playable.SetChangeListener(Recorder(calls));
    playable.SetStateSource([] { return PlayState::playing; });

    playable.SetPlayState(PlayState::paused);
    EXPECT_EQ(*calls, (Calls{{PlayState::paused, PlayState::playing}}));
    EXPECT_EQ(playable.GetPreviousPlayState(), PlayState::playing);

    // The player plays already: asking it to play changes nothing.
    playable.SetPlayState(PlayState::playing);
    EXPECT_EQ(calls->size(), 1u);
}

TEST(PlayableTest, AChildReadsItsTopPlayableAncestor)
{
    SceneFixture scene;
    auto top = scene.Add<PlayProbe>(L"top");
    auto middle = scene.Add<PlayProbe>(L"middle");
    auto child = scene.Add<PlayProbe>(L"child");
    auto plain = scene.Add<ProbeWith<>>(L"plain");
    auto underPlain = scene.Add<PlayProbe>(L"under_plain");
    ASSERT_TRUE(top && middle && child && plain && underPlain);
    ASSERT_TRUE(SceneFixture::Attach(*top, middle));
    ASSERT_TRUE(SceneFixture::Attach(*middle, child));
    // plain carries no components, so under_plain has a playable two levels up but none directly
    // above it.
    ASSERT_TRUE(SceneFixture::Attach(*top, plain));
    ASSERT_TRUE(SceneFixture::Attach(*plain, underPlain));
    top->Get<CPlayable>(NStateGetMethod::PUSH).SetPlayState(PlayState::paused);
    child->Get<CPlayable>(NStateGetMethod::PUSH).SetPlayState(PlayState::playing);
    underPlain->Get<CPlayable>(NStateGetMethod::PUSH).SetPlayState(PlayState::stopped);

    // The lookup climbs past middle to top, so both lower objects read paused. The child's own
    // playing is kept in its record and is visible only through GetOwnPlayState.
    EXPECT_EQ(child->Get<CPlayable>().GetPlayState(), PlayState::paused);
    EXPECT_EQ(child->Get<CPlayable>().GetPreviousPlayState(), PlayState::not_started);
    EXPECT_EQ(child->Get<CPlayable>().GetOwnPlayState(), PlayState::playing);
    EXPECT_EQ(middle->Get<CPlayable>().GetPlayState(), PlayState::paused);
    // A parent without a playable breaks the chain.
    EXPECT_EQ(underPlain->Get<CPlayable>().GetPlayState(), PlayState::stopped);
}

// The end of the owner reaches the listener as (paused, unknown) and its return as (playing,
// unknown). Neither is written to the component, so the own state stays playing and the previous
// one not_started throughout.
TEST(PlayableTest, OwnerEndingAndRunningAgainOnlyTellTheListener)
{
    SceneFixture scene;
    auto obj = scene.Add<PlayProbe>(L"voice");
    ASSERT_TRUE(obj);
    auto calls = std::make_shared<Calls>();
    CPlayable& playable = obj->Get<CPlayable>(NStateGetMethod::PUSH);
    playable.SetPlayState(PlayState::playing);
    // The listener is set after the first change, so the list starts empty and holds only what the
    // run state causes.
    playable.SetChangeListener(Recorder(calls));

    scene.lines.SetLine(5);
    obj->setRunState(NRunState::terminated);
    EXPECT_EQ(*calls, (Calls{{PlayState::paused, PlayState::unknown}}));
    EXPECT_EQ(obj->Get<CPlayable>().GetOwnPlayState(), PlayState::playing);
    EXPECT_EQ(obj->Get<CPlayable>().GetPreviousPlayState(), PlayState::not_started);

    // Moving back before the ending runs the object again.
    scene.lines.SetLine(0);
    obj->RefreshRunState();
    ASSERT_EQ(obj->GetRunState(), NRunState::running);
    EXPECT_EQ(*calls, (Calls{{PlayState::paused, PlayState::unknown}, {PlayState::playing, PlayState::unknown}}));
    EXPECT_EQ(obj->Get<CPlayable>().GetOwnPlayState(), PlayState::playing);
    EXPECT_EQ(obj->Get<CPlayable>().GetPreviousPlayState(), PlayState::not_started);
}

// The state written is the stored paused, which appears as 4, and not the ended that the source
// reports. Listener and source are not saved, and the loaded component still compares equal to the
// saved one.
TEST(PlayableTest, RoundTripKeepsOnlyTheOwnState)
{
    auto calls = std::make_shared<Calls>();
    CPlayable saved;
    saved.SetPlayState(PlayState::paused);
    saved.SetChangeListener(Recorder(calls));
    saved.SetStateSource([] { return PlayState::ended; });

    pugi::xml_document doc;
    const pugi::xml_node element = SaveComponent(doc, saved);
    EXPECT_EQ(ElementText(element), "<CPlayable _state=\"4\"/>");
    const auto loaded = CPlayable::CreateFromData(element);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(*loaded == saved);
    EXPECT_EQ(loaded->GetPlayState(), PlayState::paused);
    EXPECT_EQ(loaded->GetPreviousPlayState(), PlayState::not_started);

    // Without the source the stored state is current; without the listener nobody hears of it.
    loaded->SetPlayState(PlayState::stopped);
    // A source that had come along would have made this ended.
    EXPECT_EQ(loaded->GetPreviousPlayState(), PlayState::paused);
    EXPECT_TRUE(calls->empty());
}

TEST(PlayableTest, MissingStateLoadsUnknownAndWrongElementIsRefused)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<CPlayable/><CVolume/>"));
    CheckCapture capture;
    const auto loaded = CPlayable::CreateFromData(doc.child("CPlayable"));
    ASSERT_TRUE(loaded);
    // An absent _state gives unknown, not the not_started that a newly built component has.
    EXPECT_EQ(loaded->GetOwnPlayState(), PlayState::unknown);
    EXPECT_EQ(capture.Checks(), 0);
    EXPECT_FALSE(CPlayable::CreateFromData(doc.child("CVolume")));
    EXPECT_EQ(capture.Checks(), 1);
}

// A media object below a playable parent in another state records its player's report each update
// and calls its listener with (report, report), but not for playing.
TEST(PlayableTest, MediaUnderAPlayableParentRecordsTheReportEveryUpdate)
{
    SceneFixture scene;
    auto parent = scene.Add<PlayProbe>(L"parent");
    auto media = scene.Add<PlayProbe>(L"media");
    ASSERT_TRUE(parent && media);
    ASSERT_TRUE(SceneFixture::Attach(*parent, media));
    // The parent's paused is what the media object reads as its state, whatever its own record
    // holds.
    parent->Get<CPlayable>(NStateGetMethod::PUSH).SetPlayState(PlayState::paused);

    auto calls = std::make_shared<Calls>();
    auto report = std::make_shared<PlayState>(PlayState::stopped);
    CPlayable& playable = media->Get<CPlayable>(NStateGetMethod::PUSH);
    playable.SetChangeListener(Recorder(calls));
    playable.SetStateSource([report] { return *report; });

    // The component is fetched anew on each call, so the update runs on whichever record is
    // current then.
    const auto update = [&] { media->Get<CPlayable>().Update(16.0); };
    update();
    update();
    // The report stopped differs from the paused read from the parent, so it is set. The source
    // already says stopped, which makes it the previous state too. The object still reads paused
    // afterwards, so the second update repeats the same call.
    EXPECT_EQ(*calls, (Calls{{PlayState::stopped, PlayState::stopped}, {PlayState::stopped, PlayState::stopped}}));
    EXPECT_EQ(media->Get<CPlayable>().GetOwnPlayState(), PlayState::stopped);

    *report = PlayState::playing;
    update();
    // Playing is written to the record without a call, so the list stays at two entries while the
    // own state changes.
    EXPECT_EQ(calls->size(), 2u);
    EXPECT_EQ(media->Get<CPlayable>().GetOwnPlayState(), PlayState::playing);

    // A report equal to what the object reads is no change.
    *report = PlayState::paused;
    update();
    EXPECT_EQ(calls->size(), 2u);
}

TEST(PlayableTest, SynchronisationLandsOnTheCurrentLinesRecord)
{
    SceneFixture scene;
    auto media = scene.Add<PlayProbe>(L"media");
    ASSERT_TRUE(media);
    media->Get<CPlayable>(NStateGetMethod::PUSH).SetPlayState(PlayState::playing);
    auto report = std::make_shared<PlayState>(PlayState::playing);
    media->Get<CPlayable>(NStateGetMethod::PUSH).SetStateSource([report] { return *report; });

    scene.lines.SetLine(5);
    *report = PlayState::ended;
    media->Get<CPlayable>().Update(16.0);
    EXPECT_EQ(media->Get<CPlayable>().GetPlayState(), PlayState::ended);
    // The source's report counts as the state before the change.
    EXPECT_EQ(media->Get<CPlayable>().GetPreviousPlayState(), PlayState::ended);

    // The earlier line's record still plays.
    scene.lines.SetLine(0);
    EXPECT_EQ(media->Get<CPlayable>().GetOwnPlayState(), PlayState::playing);
}

}  // namespace
}  // namespace zav::Testing
