/*
 * Runs NMusic against tone files written by the fixture, from creation through natural end, save
 * and load, to an editor revert. The helpers reach the play state and the sound player through the
 * music's components, while loop points are read from the OpenAL buffer itself, so a region counts
 * only once it has reached the audio side. Regions are set in milliseconds but read back in sample
 * frames. The scene moves on only when a test steps it, so state changes are checked after Step().
 */
#include "Code/80.Obj/Media/NMusic.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>

#include <AL/alext.h>
#include <pugixml.hpp>

#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "MediaFixture.h"
#include "Support/CheckCapture.h"

namespace zav::Testing {
namespace {

class NMusicTest : public MediaFixture {
protected:
    static SoundPlayer* Player(NMusic& music) { return music.GetState().GetComponent<CSoundPlayer>().GetPlayer(); }
    static PlayState State(NMusic& music) { return music.GetState().GetComponent<CPlayable>().GetPlayState(); }
    static std::array<ALint, 2> LoopPoints(NMusic& music)
    {
        // OpenAL leaves the output untouched when a query fails, so a failed read shows up as -1,
        // -1 and can't match an expected pair.
        std::array<ALint, 2> points{-1, -1};
        alGetBufferiv(Player(music)->getAudioData()->getBuffer().id(), AL_LOOP_POINTS_SOFT, points.data());
        return points;
    }
};

TEST_F(NMusicTest, ANewMusicIsStoppedAndAMissingFileMakesNone)
{
    NMusic music(L"vn_sysBGM");
    EXPECT_EQ(State(music), PlayState::stopped);
    EXPECT_EQ(music.GetPlayFilename(), NFilepath());

    CheckCapture log;
    EXPECT_FALSE(NMusic::Create(L"vn_sysBGM", NFilepath(L"BGM/none.ogg"), true, 100.0f));
    EXPECT_EQ(log.Count("[GetResource] loadFromStream FAILED"), 1);
    // A failed Create must leave no half-made entity behind. The first music doesn't disturb this
    // check, because it was never added to the scene.
    EXPECT_TRUE(scene.RootChildren().empty());
}

TEST_F(NMusicTest, AMusicPlaysOnceAndEndsItselfOrLoopsOn)
{
    audio.WriteTone("BGM/short.wav", Tone{.format = AudioFormat::Wav16(), .seconds = 0.2});
    const auto once = NMusic::Create(L"once", NFilepath(L"BGM/short.wav"), false, 100.0f);
    const auto looping = NMusic::Create(L"looping", NFilepath(L"BGM/short.wav"), true, 100.0f);
    const auto fading = NMusic::Create(L"fading", NFilepath(L"BGM/short.wav"), false, 100.0f);
    ASSERT_TRUE(once && looping && fading);
    for (const auto& music : {once, looping, fading})
        ASSERT_TRUE(scene.mgr().AddToEntities(music));
    // The stored path is normalised to lower case with a leading slash, so comparing it with the
    // name passed to Create would fail.
    EXPECT_EQ(once->GetPlayFilename(), NFilepath(L"/bgm/short.wav"));
    EXPECT_EQ(State(*once), PlayState::playing);
    // A fade that outlasts the file.
    TweenInfo fade = TweenScene::Make(fading.get(), TweenType::Volume, {100}, {0}, 1e9);
    ASSERT_TRUE(fading->GetState().GetComponent<CTweenCtrl>().PushTween(fade));

    // Each poll also steps the scene, because the music needs both real time to run out and an
    // update to end itself.
    ASSERT_TRUE(WaitFor([&] {
        Step();
        return is_terminated_state(once->GetRunState());
    }));
    EXPECT_EQ(State(*looping), PlayState::playing);
    // The fading music ran out too, and stays until its fade is over.
    ASSERT_TRUE(WaitFor([&] {
        // The player is asked directly here, since the run state can't show that the sound ran out
        // while the fade still keeps the music alive.
        Step();
        return Player(*fading)->UpdatePlayState() == PlayState::ended;
    }));
    // These steps give the finished music a chance to end too early; without them the next check
    // would prove little.
    Step();
    Step();
    EXPECT_FALSE(is_terminated_state(fading->GetRunState()));
    // The two left are looping and fading; once was removed from the scene when it ended.
    EXPECT_EQ(scene.RootChildren().size(), 2u);

    // Finishing the fade removes the last thing holding the music, so the next steps end it and
    // take it out of the scene.
    fading->GetState().GetComponent<CTweenCtrl>().FinishTweens();
    Step();
    Step();
    EXPECT_TRUE(is_terminated_state(fading->GetRunState()));
    ASSERT_EQ(scene.RootChildren().size(), 1u);
    EXPECT_EQ(scene.RootChildren().front(), looping.get());
}

TEST_F(NMusicTest, ASavedLoopingMusicComesBackWithItsRegionAndVolume)
{
    audio.WriteTone("BGM/Theme.ogg", Tone{.format = AudioFormat::OggVorbis(), .seconds = 6.0});
    pugi::xml_document doc;
    for (const PlayState saved : {PlayState::playing, PlayState::paused}) {
        SCOPED_TRACE(static_cast<int>(saved));
        pugi::xml_node obj_node = doc.append_child("obj");
        {
            // The inner scope drops this pointer before ReleaseUnused runs. A music still alive
            // would keep its audio data in use, and the load could then find the region already in
            // the buffer.
            const auto music = NMusic::Create(L"vn_sysBGM", NFilepath(L"BGM/Theme.ogg"), true, 70.0f);
            ASSERT_TRUE(music);
            music->SetLoopRegion(1000, 5000);
            if (saved == PlayState::paused)
                music->GetState(NStateGetMethod::PUSH).GetComponent<CPlayable>().SetPlayState(PlayState::paused);
            ASSERT_TRUE(music->SaveObjToData(obj_node));
        }
        // The load decodes the file anew, into a buffer without a region.
        CAudioMgr::GetInstance().ReleaseUnused(true);
        const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
        EXPECT_EQ(NHelperXML::attributeText(properties, L"playFilename"), L"/bgm/theme.ogg");
        EXPECT_EQ(NHelperXML::attributeText(properties, L"repeat"), L"true");
        const pugi::xml_node region = NHelperXML::childNamed(properties, L"_loop_region");
        // The region is saved in milliseconds, x as its start and y as its end.
        EXPECT_EQ(NHelperXML::attributeInt(region, L"x"), 1000);
        EXPECT_EQ(NHelperXML::attributeInt(region, L"y"), 5000);

        const auto loaded = NMusic::CreateFromData(obj_node);
        ASSERT_TRUE(loaded);
        SoundPlayer* player = Player(*loaded);
        ASSERT_TRUE(player);
        EXPECT_TRUE(player->getLooping());
        // At 44100 frames a second, 1000 ms becomes frame 44100 and 5000 ms becomes frame 220500.
        EXPECT_EQ(LoopPoints(*loaded), (std::array<ALint, 2>{44100, 220500}));
        EXPECT_EQ(loaded->GetState().GetComponent<CVolume>().val, 70.0f);
        if (saved == PlayState::playing) {
            EXPECT_EQ(player->UpdatePlayState(), PlayState::playing);
            // A position under 500 ms shows that playback began at the start of the file and not
            // at the loop start of 1000 ms.
            EXPECT_LT(player->GetPlaybackMs(), 500.0f);
            // Volume runs to 100 but gain to 1, so 70 becomes 0.7, compared with a tolerance for
            // float rounding.
            EXPECT_NEAR(Gain(player), 0.7f, 1e-6f);
        } else {
            // A paused music doesn't come back paused: it loads as stopped, in the player as well
            // as in the component.
            EXPECT_EQ(player->UpdatePlayState(), PlayState::stopped);
            EXPECT_EQ(State(*loaded), PlayState::stopped);
        }
        // Removing the node lets the next pass save into a fresh one.
        doc.remove_child(obj_node);
    }
}

TEST_F(NMusicTest, AnEditorRevertGivesTheBufferTheRegionOfTheRestoredLine)
{
    audio.WriteTone("BGM/Theme.wav", Tone{.format = AudioFormat::Wav16(), .seconds = 6.0});
    LeaveGameplayMode();
    scene.lines.SetLine(1);
    const auto music = NMusic::Create(L"vn_sysBGM", NFilepath(L"BGM/Theme.wav"), true, 100.0f);
    ASSERT_TRUE(music);
    ASSERT_TRUE(scene.mgr().AddToEntities(music));
    const ALint length = 6 * 44100;
    // With no region set, the loop covers the whole file, from 0 to 264600 frames.
    EXPECT_EQ(LoopPoints(*music), (std::array<ALint, 2>{0, length}));

    scene.lines.SetLine(10);
    music->SetLoopRegion(1000, 5000);
    EXPECT_EQ(LoopPoints(*music), (std::array<ALint, 2>{44100, 220500}));
    scene.lines.SetLine(5);
    Step();
    EXPECT_EQ(LoopPoints(*music), (std::array<ALint, 2>{0, length}));

    // A revert that keeps the region leaves the music playing where it is.
    scene.lines.SetLine(3);
    music->SetLoopRegion(1000, 5000);
    scene.lines.SetLine(8);
    music->GetState(NStateGetMethod::PUSH).GetComponent<CVolume>().val = 50.0f;
    SoundPlayer* player = Player(*music);
    // Playback must be well past the start first, or a restart caused by the revert could go
    // unnoticed in the position check below.
    ASSERT_TRUE(WaitFor([&] { return player->GetPlaybackMs() > 300.0f; }));
    const float before = player->GetPlaybackMs();
    scene.lines.SetLine(6);
    Step();
    EXPECT_EQ(LoopPoints(*music), (std::array<ALint, 2>{44100, 220500}));
    EXPECT_EQ(music->GetState().GetComponent<CVolume>().val, 100.0f);
    EXPECT_GE(player->GetPlaybackMs(), before);
    EXPECT_EQ(player->UpdatePlayState(), PlayState::playing);
}

}  // namespace
}  // namespace zav::Testing
