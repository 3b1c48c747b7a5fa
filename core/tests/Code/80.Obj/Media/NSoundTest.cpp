/*
 * Checks how a sound object starts, ends, is saved and is loaded, against small audio files
 * generated for each test. A sound is made with NSound::Create or from an XML node, usually added
 * to the scene, and moved on by Step; the tests then read the player held in its state, the
 * sound's run state and the captured log. Playback runs in real time, so waits and position limits
 * are chosen around the clip lengths. The text read method and the top parser's state are shared
 * by the whole process, so a test that changes them has to set them back.
 */
#include "Code/80.Obj/Media/NSound.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "MediaFixture.h"
#include "Support/CheckCapture.h"

namespace zav::Testing {
namespace {

class NSoundTest : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        // Kept at 0.2 s so that a sound played once runs out quickly and a looping one wraps
        // within a short wait.
        audio.WriteTone("SFX/clip.wav", Tone{.format = AudioFormat::Wav16(), .seconds = 0.2});
    }

    // The raw pointer carries no ownership; the caller keeps the sound alive while using it.
    static SoundPlayer* Player(NSound& sound) { return sound.GetState().GetComponent<CSoundPlayer>().GetPlayer(); }
    static PlayState State(NSound& sound) { return sound.GetState().GetComponent<CPlayable>().GetPlayState(); }
    static void SetReadMethod(TextReadMethod method) { CoreHelper::SysVars().sysTextReadMethod = method; }
    static void SetTopParserState(ParserState state)
    {
        Parser* top = CParserMgr::GetInstance().TopMostParser();
        ASSERT_TRUE(top);
        // Passes through PARSE_CONT first, so the requested state is always entered from the same
        // one, whatever an earlier row left behind.
        top->setParserState(ParserState::PARSE_CONT);
        top->setParserState(state);
    }
};

// Covers a missing file, bytes that are no Ogg stream, a WAV cut off early, an unsupported channel
// count and WAV data under another extension. In each case Create must return null without
// tripping a check.
TEST_F(NSoundTest, FilesThatCannotPlayMakeNoSoundAndTheSceneStepsOn)
{
    audio.Write("SFX/noise.ogg", std::string(64, '\x5a'));
    const std::string wav = ToneBytes(Tone{.format = AudioFormat::Wav16()});
    // A plain WAV header takes 44 bytes, so 30 bytes end before any sample data.
    audio.Write("SFX/cut.wav", wav.substr(0, 30));
    audio.WriteTone("SFX/three.wav", Tone{.format = AudioFormat::Wav16(), .channels = 3, .seconds = 0.1});
    audio.Write("SFX/tone.aac", wav);
    // A healthy sound that plays through all the failures; the last line of the test proves that
    // none of them disturbed it.
    const auto looping = NSound::Create(L"looping", L"clip.wav", true, 100.0f);
    ASSERT_TRUE(looping && scene.mgr().AddToEntities(looping));
    for (const wchar_t* file : {L"none.wav", L"noise.ogg", L"cut.wav", L"three.wav", L"tone.aac"}) {
        SCOPED_TRACE(NHelper::ws2s(file));
        CheckCapture log;
        EXPECT_FALSE(NSound::Create(L"sfx", file, false, 100.0f));
        EXPECT_EQ(log.Checks(), 0);
        for (int i = 0; i < 3; ++i)
            Step();
    }
    // Only the looping sound is left, so the failed creations put nothing into the scene.
    EXPECT_EQ(scene.RootChildren().size(), 1u);
    EXPECT_EQ(Player(*looping)->UpdatePlayState(), PlayState::playing);
}

TEST_F(NSoundTest, WhenASoundEndsItself)
{
    struct Row {
        const char* what;
        bool gameplay;
        bool skipping;
        ParserState topParser;
        bool looping;
        // Right after Create, whose update runs at once.
        bool endedAtOnce;
        // Expected gain after one step. It is not read for rows that end at once, where 0 merely
        // fills the field.
        float gain;
    };
    // A sound is muted outside gameplay and while skipped text reads on. Muted, a one-shot ends at
    // once, while a looping sound lives on at gain 0 so that it can be heard again later. Waiting
    // for a choice suspends the skipping, so those rows behave like normal play.
    const Row rows[] = {
        {"once, in gameplay", true, false, ParserState::PARSE_CONT, false, false, 1.0f},
        {"looping, in gameplay", true, false, ParserState::PARSE_CONT, true, false, 1.0f},
        {"once, outside gameplay", false, false, ParserState::PARSE_CONT, false, true, 0.0f},
        {"looping, outside gameplay", false, false, ParserState::PARSE_CONT, true, false, 0.0f},
        {"once, while skipped text reads on", true, true, ParserState::PARSE_CONT, false, true, 0.0f},
        {"looping, while skipped text reads on", true, true, ParserState::PARSE_CONT, true, false, 0.0f},
        {"once, while skipping waits for a choice", true, true, ParserState::WAIT_BTNSEL, false, false, 1.0f},
        {"looping, while skipping waits for a choice", true, true, ParserState::WAIT_BTNSEL, true, false, 1.0f},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new name per row keeps the lookup by name further down from finding an object of an
        // earlier row.
        const std::wstring name = L"sfx" + std::to_wstring(++index);
        // Must come before the row's own settings: later gameplay rows depend on it to undo
        // LeaveGameplayMode.
        ResetSettings();
        if (!row.gameplay)
            LeaveGameplayMode();
        SetReadMethod(row.skipping ? TextReadMethod::read_skip : TextReadMethod::normal);
        SetTopParserState(row.topParser);

        // The mode, read method and parser state have to be in place by now, because Create
        // already runs an update that may end the sound.
        const auto sound = NSound::Create(name, L"clip.wav", row.looping, 100.0f);
        ASSERT_TRUE(sound);
        EXPECT_EQ(is_terminated_state(sound->GetRunState()), row.endedAtOnce);
        if (!row.endedAtOnce) {
            ASSERT_TRUE(scene.mgr().AddToEntities(sound));
            Step();
            EXPECT_NEAR(Gain(Player(*sound)), row.gain, 1e-6f);
            // A sound that plays once is removed on the frame after it ran out; a looping one plays on.
            WaitFor(
                [&] {
                    // The scene has to step inside the wait so that the object sees its player's
                    // progress. A looping clip never reports ended, so its wait runs the full 400
                    // ms, twice the clip's length, and shows that it survives the wrap.
                    Step();
                    return Player(*sound)->UpdatePlayState() == PlayState::ended;
                },
                std::chrono::milliseconds(row.looping ? 400 : 1000));
            Step();
            EXPECT_EQ(is_terminated_state(sound->GetRunState()), !row.looping);
            if (row.gameplay) {
                EXPECT_EQ(CObjHelper::getObjWithName(name) == nullptr, !row.looping);
            }
            // Ends the looping sounds; a one-shot has already terminated here and must tolerate
            // the second request.
            sound->Destroy();
            Step();
        }
        // Both values are process-wide and would otherwise leak into the next row and the next
        // test.
        SetReadMethod(TextReadMethod::normal);
        SetTopParserState(ParserState::PARSE_CONT);
    }
}

TEST_F(NSoundTest, ASoundWithoutAPlayerSaysSoOnceAndEnds)
{
    // Built directly instead of through Create, so no file is loaded and the state holds no
    // player.
    auto sound = std::make_shared<NSound>(L"empty");
    EXPECT_EQ(State(*sound), PlayState::stopped);
    // Only saved data reaches the option "none"; without a command table nothing is.
    CheckCapture log;
    ASSERT_TRUE(scene.mgr().AddToEntities(sound));
    // Five steps against one expected message: the complaint must not repeat on each update.
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_TRUE(is_terminated_state(sound->GetRunState()));
    EXPECT_EQ(log.Count("sound object 'empty' has no sound to play"), 1) << log.Text();
    EXPECT_EQ(log.Checks(), 0);
}

TEST_F(NSoundTest, OnlyLoopingSoundsAreSavedAndTheyComeBack)
{
    // The capital R is deliberate: the saved path is expected in lower case.
    audio.WriteTone("SFX/Rain.ogg", Tone{.format = AudioFormat::OggVorbis(), .seconds = 2.0});
    {
        const auto once = NSound::Create(L"once", L"clip.wav", false, 100.0f);
        ASSERT_TRUE(once && scene.mgr().AddToEntities(once));
        pugi::xml_document doc;
        scene.mgr().SaveToData(doc);
        EXPECT_FALSE(doc.find_node([](const pugi::xml_node& node) {
            return NHelperXML::attributeText(node, L"name") == L"once";
        }));
        once->Destroy();
        Step();
    }
    pugi::xml_document doc;
    for (const PlayState saved : {PlayState::playing, PlayState::paused}) {
        SCOPED_TRACE(static_cast<int>(saved));
        pugi::xml_node obj_node = doc.append_child("obj");
        {
            const auto rain = NSound::Create(L"rain", L"Rain.ogg", true, 60.0f);
            ASSERT_TRUE(rain);
            if (saved == PlayState::paused)
                rain->GetState(NStateGetMethod::PUSH).GetComponent<CPlayable>().SetPlayState(PlayState::paused);
            // The original is never added to the scene and is gone when this block closes, so what
            // is tested afterwards comes from the XML alone.
            ASSERT_TRUE(rain->SaveObjToData(obj_node));
        }
        const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
        EXPECT_EQ(NHelperXML::attributeText(properties, L"m_filepath_from_root"), L"/sfx/rain.ogg");
        EXPECT_EQ(NHelperXML::attributeText(properties, L"repeat"), L"true");

        const auto loaded = NSound::CreateFromData(obj_node);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetState().GetComponent<CVolume>().val, 60.0f);
        SoundPlayer* player = Player(*loaded);
        ASSERT_TRUE(player);
        EXPECT_TRUE(player->getLooping());
        if (saved == PlayState::playing) {
            EXPECT_EQ(player->UpdatePlayState(), PlayState::playing);
            // The file lasts 2000 ms, so a position below 500 shows that playback begins anew.
            EXPECT_LT(player->GetPlaybackMs(), 500.0f);
        } else {
            // A sound saved while paused comes back with a player that has not been started:
            // stopped, not paused.
            EXPECT_EQ(player->UpdatePlayState(), PlayState::stopped);
        }
        doc.remove_child(obj_node);
    }

    // Without "properties" (or with a sound that played once) nothing comes back.
    pugi::xml_node bare = doc.append_child("obj");
    NHelperXML::appendAttribute(bare, L"name", L"bare");
    NHelperXML::appendAttribute(bare, L"nType", 14);
    CheckCapture log;
    EXPECT_FALSE(NSound::CreateFromData(bare));
    EXPECT_EQ(log.Checks(), 0);
}

TEST_F(NSoundTest, APlayingSoundTakesNoSecondFile)
{
    const auto sound = NSound::Create(L"rain", L"clip.wav", true, 100.0f);
    ASSERT_TRUE(sound);
    SoundPlayer* player = Player(*sound);
    CheckCapture log;
    // The call asks for no looping. The refusal must happen before anything changes, so the same
    // player remains and still loops.
    EXPECT_FALSE(sound->loadSoundFromFile(NFilepath(L"SFX/clip.wav"), false, StreamLifetime::temporary));
    EXPECT_EQ(log.Checks(), 1);
    EXPECT_EQ(Player(*sound), player);
    EXPECT_TRUE(player->getLooping());
}

TEST_F(NSoundTest, TheAmplitudeIsThePlayers)
{
    // Two samples at 1000 Hz last 1 ms each, so an offset in ms is also a sample index.
    audio.Write("SFX/peak.wav", SampleBytes(AudioFormat::Wav16(), 1, 1000, std::vector<int16_t>{-32768, 0}));
    const auto sound = NSound::Create(L"peak", L"peak.wav", true, 100.0f);
    ASSERT_TRUE(sound);
    // With the player stopped, elapsed time cannot shift the offsets: 0 reads -32768, which scales
    // to 255, and 1 reads the silent sample.
    Player(*sound)->Stop();
    EXPECT_EQ(sound->GetCurAmplitude(0), 255);
    EXPECT_EQ(sound->GetCurAmplitude(1), 0);
}

}  // namespace
}  // namespace zav::Testing
