// The voice and the background voice: their gains from the voice settings and the variables they
// name, the background voice's fades around matching voices, and what a save keeps of them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/Media/NBGVoice.h"
#include "Code/80.Obj/Media/NVoice.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "MediaFixture.h"
#include "Support/CheckCapture.h"

namespace zav::Testing {
namespace {

class VoiceFixture : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        // Created after the base fixture is up and destroyed before it goes down, since the voices
        // look up variables here.
        CVarParserMgr::Create();
        // Long enough to play on through every test in real time.
        audio.WriteTone("Voices/line.wav", Tone{.format = AudioFormat::Wav16(), .channels = 1, .seconds = 5.0});
        // Only 1 s long, but background voices loop, so it lasts through the longer tests.
        audio.WriteTone("Voices/murmur.ogg",
                        Tone{.format = AudioFormat::OggVorbis(), .channels = 1, .seconds = 1.0, .hz = 220.0});
    }
    void TearDown() override
    {
        CVarParserMgr::Destroy();
        MediaFixture::TearDown();
    }

    static SoundPlayer* Player(NSound& sound) { return sound.GetState().GetComponent<CSoundPlayer>().GetPlayer(); }
    static float GainOf(NSound& sound) { return Gain(Player(sound)); }

    // The variable names and the volume are set before the voice enters the scene, so its first
    // update there already uses them. Volume 100 leaves the gain to the settings and variables
    // alone.
    std::shared_ptr<NVoice> AddVoice(const std::wstring& name, const std::wstring& volumeVar = {},
                                     const std::wstring& volumeOnVar = {})
    {
        auto voice = NVoice::Create(name, L"line.wav");
        EXPECT_TRUE(voice);
        if (!voice)
            return nullptr;
        voice->volume_var = volumeVar;
        voice->volume_on_var = volumeOnVar;
        voice->GetState().GetComponent<CVolume>().val = 100.0f;
        EXPECT_TRUE(scene.mgr().AddToEntities(voice));
        return voice;
    }

    // A background voice of 300 ms fades that pauses for voices named with the prefix.
    std::shared_ptr<NBGVoice> AddBackground(const std::wstring& prefix)
    {
        auto voice = NBGVoice::Create(L"crowd", L"murmur.ogg");
        EXPECT_TRUE(voice);
        if (!voice)
            return nullptr;
        // Set before the voice is added, so no update runs with another prefix.
        voice->pause_on_voice_with_prefix = prefix;
        voice->GetState().GetComponent<CVolume>().val = 100.0f;
        EXPECT_TRUE(scene.mgr().AddToEntities(voice));
        return voice;
    }

    // The default of 10 ms makes step counts easy to convert: 15 steps are half of a 300 ms fade.
    void Steps(int count, double ms = 10.0)
    {
        for (int i = 0; i < count; ++i)
            Step(ms);
    }
};

TEST_F(VoiceFixture, TheVoiceGainFollowsItsVariablesAndSwitches)
{
    struct Row {
        const char* what;
        const wchar_t* volumeVar;
        const wchar_t* volumeOnVar;
        std::function<void()> before;
        float gain;
        // Then changed, and the gain on the next update.
        std::function<void()> change = nullptr;
        // Read only when change is set.
        float gainAfter = 0.0f;
    };
    // Copies the variable into the closure, because it runs long after the temporary passed here
    // is gone. The name is kept as a pointer and must therefore be a literal.
    const auto set = [](const wchar_t* name, VNVar var) { return [name, var] { SetVar(name, var); }; };
    // A volume variable scales by its value over 100, and text in it is ignored, giving full gain.
    // A volume-on variable must hold a true boolean; the number 1 counts as off. Factors multiply:
    // 50 and 50 give 0.5 * 0.5 = 0.25.
    const Row rows[] = {
        {"no variables", L"", L"", [] {}, 1.0f},
        {"a volume variable holding 50, then 100", L"vol", L"", set(L"vol", VNVar(50.0f, VNVarRange::GLOBAL)), 0.5f,
         set(L"vol", VNVar(100.0f, VNVarRange::GLOBAL)), 1.0f},
        {"a volume variable holding text", L"vol", L"", set(L"vol", VNVar(std::wstring(L"1.0"), VNVarRange::GLOBAL)),
         1.0f},
        {"a volume-on variable holding false, then true", L"", L"on", set(L"on", VNVar(false, VNVarRange::GLOBAL)),
         0.0f, set(L"on", VNVar(true, VNVarRange::GLOBAL)), 1.0f},
        {"a volume-on variable holding the number 1", L"", L"on", set(L"on", VNVar(1.0f, VNVarRange::GLOBAL)), 0.0f},
        {"the voice switch off", L"", L"", set(L"vn_sysVoiceVolumeOn", VNVar(false, VNVarRange::SYSTEM)), 0.0f},
        {"the music switch off is not the voice's", L"", L"",
         set(L"vn_sysBgmVolumeOn", VNVar(false, VNVarRange::SYSTEM)), 1.0f},
        {"the voice volume at 50 and a variable at 50", L"vol", L"",
         [] {
             SetVar(L"vn_sysVoiceVolume", VNVar(50.0f, VNVarRange::SYSTEM));
             SetVar(L"vol", VNVar(50.0f, VNVarRange::GLOBAL));
         },
         0.25f},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears the switches and volumes an earlier row changed; the row's own values have to be
        // set after this.
        ResetSettings();
        row.before();
        const auto voice = AddVoice(L"alice" + std::to_wstring(++index), row.volumeVar, row.volumeOnVar);
        ASSERT_TRUE(voice);
        Step();
        EXPECT_NEAR(GainOf(*voice), row.gain, 1e-6f);
        if (row.change) {
            row.change();
            Step();
            EXPECT_NEAR(GainOf(*voice), row.gainAfter, 1e-6f);
        }
        voice->Destroy();
        Step();
    }
}

TEST_F(VoiceFixture, AVariableThatDoesNotExistIsSilenceAndOneError)
{
    // Both kinds of variable fail in the same way. The capture and the voice are new in each
    // round, so the single message is counted per voice.
    for (const bool onVariable : {false, true}) {
        SCOPED_TRACE(onVariable ? "volume-on variable" : "volume variable");
        ResetSettings();
        const std::wstring name = onVariable ? L"later_on" : L"later_vol";
        CheckCapture log;
        const auto voice = AddVoice(L"alice", onVariable ? L"" : name, onVariable ? name : L"");
        ASSERT_TRUE(voice);
        for (int i = 0; i < 10; ++i) {
            Step();
            // Silent on each of the ten updates, while the message expected below appears only
            // once.
            EXPECT_EQ(GainOf(*voice), 0.0f);
        }
        EXPECT_EQ(log.Count("voice variable '" + NHelper::ws2s(name) + "' does not exist"), 1) << log.Text();
        // A differently worded, upper-case message must not appear beside the one above.
        EXPECT_EQ(log.Count("DOES NOT EXIST"), 0);
        EXPECT_EQ(log.Checks(), 0);
        // Made later, it is heard on the next update.
        SetVar(name, onVariable ? VNVar(true, VNVarRange::GLOBAL) : VNVar(100.0f, VNVarRange::GLOBAL));
        Step();
        EXPECT_FLOAT_EQ(GainOf(*voice), 1.0f);
        voice->Destroy();
        Step();
    }
}

TEST_F(VoiceFixture, AVoiceIsNeverSaved)
{
    const auto voice = AddVoice(L"alice");
    ASSERT_TRUE(voice);
    Step();
    pugi::xml_document doc;
    scene.mgr().SaveToData(doc);
    EXPECT_FALSE(doc.find_node([](const pugi::xml_node& node) {
        return NHelperXML::name(node) == L"obj" && NHelperXML::attributeText(node, L"name") == L"alice";
    }));
    pugi::xml_document single;
    // Asked directly, the voice refuses as well, so the rule does not depend on the scene's save
    // leaving it out.
    EXPECT_FALSE(voice->SaveObjToData(single.append_child("obj")));
}

TEST_F(VoiceFixture, TheBackgroundVoiceFadesInAndAroundMatchingVoices)
{
    const auto crowd = AddBackground(L"bob_");
    ASSERT_TRUE(crowd);
    // Silent before the first step, so the fade in starts from nothing and no burst is heard.
    EXPECT_EQ(GainOf(*crowd), 0.0f);
    // 15 steps of 10 ms are 150 of 300 ms, so 0.5. One step changes the gain by about 0.033, which
    // the tolerance of 0.05 covers.
    Steps(15);
    EXPECT_NEAR(GainOf(*crowd), 0.5f, 0.05f);
    // 31 steps make 310 ms, just past the end, where the gain must stop at 1 exactly.
    Steps(16);
    EXPECT_FLOAT_EQ(GainOf(*crowd), 1.0f);

    // A matching voice: down to silence within the fade, and silent while it plays.
    const auto bob = AddVoice(L"bob_line1");
    ASSERT_TRUE(bob);
    Steps(15);
    EXPECT_NEAR(GainOf(*crowd), 0.5f, 0.05f);
    Steps(16);
    EXPECT_EQ(GainOf(*crowd), 0.0f);
    // Another 200 ms under the playing voice: the fade must hold at 0 and not turn round by
    // itself.
    Steps(20);
    EXPECT_EQ(GainOf(*crowd), 0.0f);

    // It has ended: back in over the fade.
    bob->Destroy();
    Steps(15);
    EXPECT_NEAR(GainOf(*crowd), 0.5f, 0.05f);
    Steps(16);
    EXPECT_FLOAT_EQ(GainOf(*crowd), 1.0f);
}

TEST_F(VoiceFixture, OnlyVoicesWithThePrefixPauseTheBackgroundVoice)
{
    struct Row {
        const wchar_t* prefix;
        const wchar_t* voice;
        float gain;
    };
    // The prefix is compared with case, so Bob_ does not match bob_, and an empty prefix matches
    // any voice.
    const Row rows[] = {
        {L"bob_", L"bob_line1", 0.0f},
        {L"bob_", L"amy_line1", 1.0f},
        {L"bob_", L"Bob_line1", 1.0f},
        {L"", L"amy_line1", 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(std::wstring(row.prefix) + L" / " + row.voice));
        const auto crowd = AddBackground(row.prefix);
        ASSERT_TRUE(crowd);
        // Finishes the fade in first, so that a gain of 0 at the end can only come from the voice.
        Steps(31);
        const auto voice = AddVoice(row.voice);
        ASSERT_TRUE(voice);
        Steps(32);
        EXPECT_FLOAT_EQ(GainOf(*crowd), row.gain);
        voice->Destroy();
        crowd->Destroy();
        Step();
    }
}

TEST_F(VoiceFixture, AVoiceDuringTheFadeInTurnsItIntoAFadeOutFromWhereItWas)
{
    const auto crowd = AddBackground(L"bob_");
    ASSERT_TRUE(crowd);
    // 100 of 300 ms have passed, so the gain is one third.
    Steps(10);
    EXPECT_NEAR(GainOf(*crowd), 1.0f / 3.0f, 1e-5f);
    // The returned pointer is dropped; the scene keeps the voice alive.
    ASSERT_TRUE(AddVoice(L"bob_line1"));
    Step(10.0);
    // The fade out had 200 ms behind it when this step added 10 more.
    EXPECT_EQ(crowd->fade_mode, NBGVoice::FadeMode::fading_out);
    // At a third of the way in, the fade out starts as if 300 - 100 = 200 ms had passed, which
    // keeps the gain continuous. With this step's 10 ms that is 1 - 210 / 300 = 0.3.
    EXPECT_NEAR(GainOf(*crowd), 0.3f, 1e-5f);
    // Five more steps bring it to 260 ms: 1 - 260 / 300, about 0.133.
    Steps(5);
    EXPECT_NEAR(GainOf(*crowd), 1.0f - 260.0f / 300.0f, 1e-5f);
}

TEST_F(VoiceFixture, TheBackgroundVoiceTakesTheMusicSwitchAndTheVoiceVolume)
{
    struct Row {
        const char* what;
        const wchar_t* name;
        VNVar value;
        float gain;
    };
    // The background voice mixes two groups of settings: it is switched with the music but takes
    // its level from the voice volume. The two rows expecting 1 show that the other switch and the
    // other level have no effect.
    const Row rows[] = {
        {"the music switch off", L"vn_sysBgmVolumeOn", VNVar(false, VNVarRange::SYSTEM), 0.0f},
        {"the voice switch off", L"vn_sysVoiceVolumeOn", VNVar(false, VNVarRange::SYSTEM), 1.0f},
        {"the voice volume at 50", L"vn_sysVoiceVolume", VNVar(50.0f, VNVarRange::SYSTEM), 0.5f},
        {"the music volume at 50", L"vn_sysBgmVolume", VNVar(50.0f, VNVarRange::SYSTEM), 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ResetSettings();
        const auto crowd = AddBackground(L"bob_");
        ASSERT_TRUE(crowd);
        // Completes the fade in, so the gain afterwards depends on the setting alone.
        Steps(31);
        SetVar(row.name, row.value);
        Step();
        EXPECT_FLOAT_EQ(GainOf(*crowd), row.gain);
        crowd->Destroy();
        Step();
    }
}

TEST_F(VoiceFixture, TheBackgroundVoiceIsSavedWithItsSettingsAndFadesInAgain)
{
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("obj");
    {
        const auto crowd = NBGVoice::Create(L"crowd", L"murmur.ogg");
        ASSERT_TRUE(crowd);
        crowd->volume_var = L"vol";
        crowd->volume_on_var = L"on";
        crowd->pause_on_voice_with_prefix = L"bob_";
        crowd->GetState().GetComponent<CVolume>().val = 100.0f;
        ASSERT_TRUE(crowd->SaveObjToData(node));
    }
    const pugi::xml_node properties = NHelperXML::childNamed(node, L"properties");
    EXPECT_EQ(NHelperXML::attributeText(properties, L"m_filepath_from_root"), L"/voices/murmur.ogg");
    EXPECT_EQ(NHelperXML::attributeText(properties, L"repeat"), L"true");
    EXPECT_EQ(NHelperXML::attributeText(properties, L"volume_var"), L"vol");
    EXPECT_EQ(NHelperXML::attributeText(properties, L"pause_on_voice_with_prefix"), L"bob_");
    // The test never sets this length: 300 is the default, and it is written without a decimal
    // part.
    EXPECT_EQ(NHelperXML::attributeText(properties, L"fade_total_ms"), L"300");
    EXPECT_EQ(NHelperXML::attributeText(properties, L"volume_on_var"), L"on");

    const auto loaded = NBGVoice::CreateFromData(node);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getNType(), NType::sound_bgvoice);
    EXPECT_EQ(loaded->volume_var, L"vol");
    EXPECT_EQ(loaded->volume_on_var, L"on");
    EXPECT_EQ(loaded->pause_on_voice_with_prefix, L"bob_");
    EXPECT_EQ(loaded->fade_total_ms, 300.0);
    SoundPlayer* player = Player(*loaded);
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->getLooping());
    // Playing right after loading, before the object has joined the scene.
    EXPECT_EQ(player->UpdatePlayState(), PlayState::playing);
    EXPECT_LT(player->GetPlaybackMs(), 500.0f);
    // The restored names refer to these variables; without them the voice would stay silent and
    // the fade could not be measured.
    SetVar(L"vol", VNVar(100.0f, VNVarRange::GLOBAL));
    SetVar(L"on", VNVar(true, VNVarRange::GLOBAL));
    ASSERT_TRUE(scene.mgr().AddToEntities(loaded));
    // The fade position is not carried over: 150 ms after joining the scene the gain is back at
    // 0.5.
    Steps(15);
    EXPECT_NEAR(GainOf(*loaded), 0.5f, 0.05f);
    loaded->Destroy();
    Step();

    // Older nodes have no length and fade in at once; a missing volume-on name is none.
    pugi::xml_node props = NHelperXML::childNamed(node, L"properties");
    props.remove_attribute("fade_total_ms");
    props.remove_attribute("volume_on_var");
    const auto old = NBGVoice::CreateFromData(node);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->fade_total_ms, 0.0);
    EXPECT_EQ(old->volume_on_var, L"");
    ASSERT_TRUE(scene.mgr().AddToEntities(old));
    // With a length of 0 the fade is over at once. The variable vol still holds 100 from above, so
    // the gain reaches 1.
    Steps(2);
    EXPECT_FLOAT_EQ(GainOf(*old), 1.0f);
}

}  // namespace
}  // namespace zav::Testing
