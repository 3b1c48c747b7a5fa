/*
 * Checks a sound layer that is bound by name to another sound and copies its position, play state
 * and gain. The fixture puts a looping music object called field into the scene, and Layer adds a
 * second sound that targets it. Tests then change the target, call Step so the layer can follow,
 * and compare the two players. The later tests cover what becomes of the layer when the target
 * ends, and how a saved layer finds its target again by name.
 */
#include "Code/80.Obj/Media/NSyncSound.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/Media/NMusic.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/89.Misc/Helper.h"
#include "MediaFixture.h"
#include "Support/CheckCapture.h"

namespace zav::Testing {
namespace {

class NSyncSoundTest : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        // Ten seconds leave room for the seeks to 2000 and 3000 ms without the loop wrapping
        // during a test.
        audio.WriteTone("BGM/field.wav", Tone{.format = AudioFormat::Wav16(), .seconds = 10.0});
        audio.WriteTone("BGM/tone.wav", Tone{.format = AudioFormat::Wav16(), .seconds = 10.0, .hz = 660.0});
        field = NMusic::Create(L"field", NFilepath(L"BGM/field.wav"), true, 100.0f);
        ASSERT_TRUE(field && scene.mgr().AddToEntities(field));
    }

    // Serves both the music and the layer. The extra "template" keyword is required because the
    // type of GetState() depends on T.
    template <typename T>
    static SoundPlayer* Player(T& obj)
    {
        return obj.GetState().template GetComponent<CSoundPlayer>().GetPlayer();
    }
    template <typename T>
    static void SetPlayState(T& obj, PlayState state)
    {
        obj.GetState(NStateGetMethod::PUSH).template GetComponent<CPlayable>().SetPlayState(state);
    }

    // Returns null when creation fails and adds nothing to the scene, so callers assert on the
    // result.
    std::shared_ptr<NSyncSound> Layer()
    {
        auto layer = NSyncSound::Create(L"layer", L"BGM/tone.wav", L"field", 100.0f);
        if (layer) {
            EXPECT_TRUE(scene.mgr().AddToEntities(layer));
        }
        return layer;
    }

    std::shared_ptr<NMusic> field;
};

TEST_F(NSyncSoundTest, ATargetThatIsNoSoundOrMissingMakesNothing)
{
    // An object that exists but has no sound; it must be refused with the same message as a name
    // that finds nothing.
    scene.Add(L"sprite");
    for (const wchar_t* target : {L"ghost", L"sprite"}) {
        SCOPED_TRACE(NHelper::ws2s(target));
        CheckCapture log;
        EXPECT_FALSE(NSyncSound::Create(L"layer", L"BGM/tone.wav", target, 100.0f));
        EXPECT_EQ(log.Count("could not find proper target: " + NHelper::ws2s(target)), 1);
        EXPECT_EQ(log.Checks(), 0);
    }
}

TEST_F(NSyncSoundTest, ItStartsAtTheTargetsPositionAndFollowsItsPlayState)
{
    // Seeking before the layer exists lets its start position be told apart from 0.
    Player(*field)->SetPlaybackMs(2000.0f);
    const auto layer = Layer();
    ASSERT_TRUE(layer);
    SoundPlayer* own = Player(*layer);
    EXPECT_TRUE(own->getLooping());
    // Both players run on in real time between the two reads, hence the 50 ms of slack.
    EXPECT_NEAR(own->GetPlaybackMs(), Player(*field)->GetPlaybackMs(), 50.0f);
    EXPECT_GE(own->GetPlaybackMs(), 1990.0f);

    SetPlayState(*field, PlayState::paused);
    Step();
    EXPECT_EQ(own->UpdatePlayState(), PlayState::paused);
    // The layer is already paused after one step, while the target's own player may take longer.
    // Once that one has paused as well, the layer must not have been moved to match it.
    const float paused_at = own->GetPlaybackMs();
    ASSERT_TRUE(WaitFor([&] { return Player(*field)->UpdatePlayState() == PlayState::paused; }));
    Step();
    EXPECT_NEAR(own->GetPlaybackMs(), paused_at, 1.0f);

    SetPlayState(*field, PlayState::playing);
    Step();
    EXPECT_EQ(own->UpdatePlayState(), PlayState::playing);
    EXPECT_EQ(layer->GetState().GetComponent<CPlayable>().GetPlayState(), PlayState::playing);
    // Resumed where both stood: no jump.
    EXPECT_NEAR(own->GetPlaybackMs(), Player(*field)->GetPlaybackMs(), 50.0f);

    // Stopped and played again from 0: the layer moves with it once more.
    SetPlayState(*field, PlayState::stopped);
    Step();
    EXPECT_EQ(own->UpdatePlayState(), PlayState::stopped);
    SetPlayState(*field, PlayState::playing);
    Step();
    // Before the stop the layer stood at 2000 ms or more, so a value under 500 proves that it went
    // back to the start with its target.
    EXPECT_LT(own->GetPlaybackMs(), 500.0f);
}

TEST_F(NSyncSoundTest, ItPlaysAtTheTargetsGainTimesItsOwnVolume)
{
    const auto layer = Layer();
    ASSERT_TRUE(layer);
    field->GetState(NStateGetMethod::PUSH).GetComponent<CVolume>().val = 80.0f;
    layer->GetState(NStateGetMethod::PUSH).GetComponent<CVolume>().val = 50.0f;
    Step();
    EXPECT_NEAR(Gain(Player(*field)), 0.8f, 1e-6f);
    // The target's gain times the layer's own volume: 0.8 * 0.5 = 0.4.
    EXPECT_NEAR(Gain(Player(*layer)), 0.4f, 1e-6f);

    const auto silent = NSyncSound::Create(L"silent", L"BGM/tone.wav", L"field", 0.0f);
    ASSERT_TRUE(silent);
    // Read without a step: the gain must be right as soon as Create returns, or a silent layer
    // would be heard briefly.
    EXPECT_EQ(Gain(Player(*silent)), 0.0f);

    LeaveGameplayMode();
    Step();
    EXPECT_EQ(Gain(Player(*layer)), 0.0f);
}

TEST_F(NSyncSoundTest, EndingTheTargetEndsItOnItsNextUpdate)
{
    const auto layer = Layer();
    ASSERT_TRUE(layer);
    field->Destroy();
    Step();
    EXPECT_TRUE(is_terminated_state(layer->GetRunState()));
    // One step is enough for both to leave the scene, the target and the layer that ended because
    // of it.
    EXPECT_TRUE(scene.RootChildren().empty());
}

TEST_F(NSyncSoundTest, ASavedLayerFindsItsTargetAgainAndOneWithoutATargetEndsQuietly)
{
    pugi::xml_document doc;
    pugi::xml_node obj_node = doc.append_child("obj");
    {
        const auto layer = Layer();
        ASSERT_TRUE(layer && layer->SaveObjToData(obj_node));
        layer->Destroy();
        Step();
    }
    const pugi::xml_node properties = obj_node.child("properties");
    EXPECT_STREQ(properties.attribute("filepath").value(), "/bgm/tone.wav");
    EXPECT_STREQ(properties.attribute("repeat").value(), "true");
    EXPECT_STREQ(properties.attribute("_target_name").value(), "field");

    CheckCapture log;
    // Moved after the save, so a loaded layer near 3000 ms can only have taken its position from
    // the live target.
    Player(*field)->SetPlaybackMs(3000.0f);
    const auto loaded = NSyncSound::CreateFromData(obj_node);
    ASSERT_TRUE(loaded && scene.mgr().AddToEntities(loaded));
    Step();
    EXPECT_EQ(loaded->GetRunState(), NRunState::running);
    EXPECT_NEAR(Player(*loaded)->GetPlaybackMs(), Player(*field)->GetPlaybackMs(), 50.0f);
    EXPECT_NEAR(Gain(Player(*loaded)), 1.0f, 1e-6f);

    // A target that is gone, and a save from before the target's name was kept.
    field->Destroy();
    Step();
    // Reuses the saved components but writes properties without _target_name, so loading finds no
    // name to look for.
    pugi::xml_node old_node = doc.append_child("obj");
    old_node.append_copy(obj_node.child("components"));
    old_node.append_attribute("name") = "old";
    old_node.append_attribute("nType") = 17;
    pugi::xml_node old_properties = old_node.append_child("properties");
    old_properties.append_attribute("filepath") = "/bgm/tone.wav";
    old_properties.append_attribute("repeat") = "true";
    // Loading still succeeds in both cases. The first step ends the layer, the second gives the
    // scene time to drop it, and no check may fire on the way.
    for (const pugi::xml_node node : {obj_node, old_node}) {
        const auto restored = NSyncSound::CreateFromData(node);
        ASSERT_TRUE(restored && scene.mgr().AddToEntities(restored));
        Step();
        EXPECT_TRUE(is_terminated_state(restored->GetRunState()));
        Step();
    }
    EXPECT_EQ(log.Checks(), 0);
    EXPECT_TRUE(scene.RootChildren().empty());
}

}  // namespace
}  // namespace zav::Testing
