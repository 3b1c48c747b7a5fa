// The gain the music and sound-effect objects set every frame from the volume settings.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Code/80.Obj/Media/NMusic.h"
#include "Code/80.Obj/Media/NSound.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/89.Misc/Helper.h"
#include "MediaFixture.h"
#include "Support/CheckCapture.h"

namespace zav::Testing {
namespace {

// A looping music or sound effect in the scene, at an object volume.
struct Kind {
    const char* name;
    const wchar_t* volumeVar;
    const wchar_t* switchVar;
    // The volume is on the 0 to 100 scale of the settings, so 50 halves the gain.
    std::function<std::shared_ptr<NObj>(float volume)> create;
    // Casts to the row's own concrete type without a check, so it may only be given an object made
    // by the same row's create.
    std::function<SoundPlayer*(NObj&)> player;
};

// The music names its folder in the path while the sound effect gives a bare file name; SetUp
// writes one file under BGM and one under SFX to match.
const Kind kKinds[] = {
    {"music", L"vn_sysBgmVolume", L"vn_sysBgmVolumeOn",
     [](float volume) { return NMusic::Create(L"vn_sysBGM", NFilepath(L"BGM/loop.wav"), true, volume); },
     [](NObj& obj) { return static_cast<NMusic&>(obj).GetState().GetComponent<CSoundPlayer>().GetPlayer(); }},
    {"sound effect", L"vn_sysSfxVolume", L"vn_sysSfxVolumeOn",
     [](float volume) { return NSound::Create(L"rain", L"loop.wav", true, volume); },
     [](NObj& obj) { return static_cast<NSound&>(obj).GetState().GetComponent<CSoundPlayer>().GetPlayer(); }},
};

class MediaGainTest : public MediaFixture {
protected:
    void SetUp() override
    {
        // The base set-up puts the volumes, switches and gameplay mode at their defaults before a
        // test changes them.
        MediaFixture::SetUp();
        const Tone tone{.format = AudioFormat::Wav16(), .seconds = 1.0};
        audio.WriteTone("BGM/loop.wav", tone);
        audio.WriteTone("SFX/loop.wav", tone);
    }
};

TEST_F(MediaGainTest, TheGainFollowsTheVolumeSettingsEveryFrame)
{
    // Declared outside the loop because the rows are built once and their lambdas reach the
    // current object through this reference; each kind assigns its own object before running them.
    std::shared_ptr<NObj> obj;
    // A paused or stopped object keeps its last gain; playing again it takes the settings.
    const auto setState = [&obj](PlayState state) {
        obj->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CPlayable>().SetPlayState(state);
    };
    const auto master = [](float volume) { SetVar(L"vn_sysMasterVolume", VNVar(volume, VNVarRange::SYSTEM)); };
    // The rows build on each other: each starts from the settings and play state the one before
    // left, so moving or removing one changes the gains expected further down.
    struct Row {
        const char* what;
        // Changes the settings; the kind's names are given.
        std::function<void(const Kind&)> change;
        float gain;
    };
    const Row rows[] = {
        {"master 80, kind 50, object 50",
         [](const Kind& kind) {
             // The three volumes multiply: 0.8 for the master, 0.5 for the kind and 0.5 for the
             // object give 0.2.
             SetVar(L"vn_sysMasterVolume", VNVar(80.0f, VNVarRange::SYSTEM));
             SetVar(kind.volumeVar, VNVar(50.0f, VNVarRange::SYSTEM));
         },
         0.2f},
        {"the voice volume is not theirs",
         [](const Kind&) { SetVar(L"vn_sysVoiceVolume", VNVar(10.0f, VNVarRange::SYSTEM)); }, 0.2f},
        {"the kind switched off", [](const Kind& kind) { SetVar(kind.switchVar, VNVar(false, VNVarRange::SYSTEM)); },
         0.0f},
        {"and on again", [](const Kind& kind) { SetVar(kind.switchVar, VNVar(true, VNVarRange::SYSTEM)); }, 0.2f},
        {"the master switched off",
         [](const Kind&) { SetVar(L"vn_sysMasterVolumeOn", VNVar(false, VNVarRange::SYSTEM)); }, 0.0f},
        {"and on again", [](const Kind&) { SetVar(L"vn_sysMasterVolumeOn", VNVar(true, VNVarRange::SYSTEM)); }, 0.2f},
        {"paused, the master at 40",
         [&](const Kind&) {
             // With the master at 40 the settings now come to 0.4 x 0.5 x 0.5 = 0.1, but the
             // paused object stays at 0.2 until the row that sets it playing.
             setState(PlayState::paused);
             master(40.0f);
         },
         0.2f},
        {"playing again", [&](const Kind&) { setState(PlayState::playing); }, 0.1f},
        {"stopped, the master at 80",
         [&](const Kind&) {
             // The reverse case: the settings are back at 0.2 while the stopped object holds 0.1,
             // so a gain updated too early would fail this row.
             setState(PlayState::stopped);
             master(80.0f);
         },
         0.1f},
        {"playing again", [&](const Kind&) { setState(PlayState::playing); }, 0.2f},
        {"outside gameplay mode", [this](const Kind&) { LeaveGameplayMode(); }, 0.0f},
        {"with the core's flag for volumes outside it",
         [](const Kind&) { CoreHelper::CoreVars().system_volumes_outside_gameplay = true; }, 0.2f},
    };
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // The last rows leave gameplay mode off and the core's flag set, so the second kind needs
        // the defaults back before its first row.
        ResetSettings();
        obj = kind.create(50.0f);
        ASSERT_TRUE(obj);
        ASSERT_TRUE(scene.mgr().AddToEntities(obj));
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            row.change(kind);
            Step();
            // Gain returns -1 when there is no player, so a missing one fails even the rows that
            // expect silence.
            EXPECT_NEAR(Gain(kind.player(*obj)), row.gain, 1e-6f);
        }
        // Destroying only marks the end; the RemoveDead call inside Step then takes the object out
        // before the next kind is added.
        obj->Destroy();
        Step();
    }
}

TEST_F(MediaGainTest, AVolumeVariableOfTheWrongKindIsSilenceAndOneError)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        ResetSettings();
        const std::shared_ptr<NObj> obj = kind.create(100.0f);
        ASSERT_TRUE(obj);
        ASSERT_TRUE(scene.mgr().AddToEntities(obj));
        Step();
        // Everything at 100 gives full gain, which proves that the silence below comes from the
        // bad variable and not from a sound that never played.
        EXPECT_FLOAT_EQ(Gain(kind.player(*obj)), 1.0f);

        CheckCapture log;
        // Text where a number is expected: the variable exists but holds the wrong kind of value.
        SetVar(kind.volumeVar, VNVar(std::wstring(L"loud"), VNVarRange::SYSTEM));
        for (int i = 0; i < 10; ++i) {
            Step();
            EXPECT_EQ(Gain(kind.player(*obj)), 0.0f);
        }
        // Ten frames meet the bad variable but only one error is logged. ResetSettings clears the
        // record of reported errors, so the second kind can log its own.
        EXPECT_EQ(log.Count("is missing or holds no"), 1) << log.Text();
        EXPECT_EQ(log.Count(NHelper::ws2s(kind.volumeVar)), 1);
        // The problem is logged as an error and does not count as a failed check.
        EXPECT_EQ(log.Checks(), 0);
        SetVar(kind.volumeVar, VNVar(100.0f, VNVarRange::SYSTEM));
        obj->Destroy();
        Step();
    }
}

}  // namespace
}  // namespace zav::Testing
