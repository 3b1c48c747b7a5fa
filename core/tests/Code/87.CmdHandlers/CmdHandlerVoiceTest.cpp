// The voice commands through command lines in the script host on OpenAL Soft's null back end: what
// voice, voiceReplay, bgvoice, setAutoVoice and autoVoice create, replace, fade, record for the
// backlog and refuse. The objects' own gain rules are their tests' (80.Obj/Media).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <AL/al.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/NBGVoice.h"
#include "Code/80.Obj/Media/NVoice.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Volume.h"
#include "Code/87.CmdHandlers/CmdHandlerMedia.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/89.Misc/Helper.h"
#include "Support/AudioFiles.h"
#include "Support/AudioGame.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::AudioFormat::OggVorbis;
using Testing::Tone;

// Trace labels and log searches take narrow strings, while script lines, names and paths here are
// wide.
std::string VoiceNarrow(const std::wstring& text) { return NHelper::ws2s(text); }

// A host in play mode (or the editor) with a backlog, whose game holds Voices/a01.ogg, a02.ogg,
// b01.ogg, b02.ogg, v021.ogg, v022.ogg (3 s each), murmur.ogg (1 s) and SFX/click.ogg.
class VoiceHost : public Testing::ScriptHost {
public:
    // The files are written in the constructor, so they are in place before a test starts the
    // host. With playMode false the same files serve the editor cases.
    explicit VoiceHost(bool playMode = true) : ScriptHost(Options{.playMode = playMode, .settingsAttributes = {}, .gameSettingsAttributes = {}})
    {
        // One tone is encoded once and written under six names. The tests tell these files apart
        // by path, never by sound, and three seconds leave a voice playing while a test steps
        // through its fades.
        const std::string voice = Testing::ToneBytes(Tone{.format = OggVorbis(), .channels = 1, .seconds = 3});
        for (const char* name : {"a01", "a02", "b01", "b02", "v021", "v022"})
            WriteFile(std::string("Data/Voices/") + name + ".ogg", voice);
        // Short enough for a test to wait until the voice ends by itself.
        WriteFile("Data/Voices/short.ogg",
                  Testing::ToneBytes(Tone{.format = OggVorbis(), .channels = 1, .seconds = 0.2}));
        WriteFile("Data/Voices/murmur.ogg",
                  Testing::ToneBytes(Tone{.format = OggVorbis(), .channels = 1, .seconds = 1, .hz = 220}));
        WriteFile("Data/SFX/click.ogg", Testing::ToneBytes(Tone{.format = OggVorbis(), .channels = 1, .seconds = 1}));
    }

    // A main script that waits for the reader; the test runs its lines itself. The headless host
    // has no backlog of its own: the player's is put in.
    bool StartWaiting()
    {
        // The backlog goes in after a successful start and before the first step, so it is there
        // for the lines a test runs later. On false nothing has been put in and the caller must
        // stop, which is why the tests assert on the result.
        if (!Start("wait\n"))
            return false;
        CoreHelper::Entities().pBacklog = std::make_shared<NBacklog>();
        Step();
        return true;
    }

    // Dereferences without a check, so it may be called only after StartWaiting has returned true.
    static NBacklog& Backlog() { return *CoreHelper::Entities().pBacklog; }

    // Null means either that no object has the name or that the object is of another type. A test
    // that must tell the two apart asks CObjHelper directly, as the case of the name held by a
    // sound effect does.
    template <typename T = NVoice>
    static std::shared_ptr<T> Obj(const wchar_t* name)
    {
        return std::dynamic_pointer_cast<T>(CObjHelper::getObjWithName(name));
    }
    // The pointer belongs to the object's component, and the helpers below use it without a null
    // check, so the object must have a sound player.
    static SoundPlayer* Player(NObj& obj) { return obj.GetAbstractState().GetComponent<CSoundPlayer>().GetPlayer(); }
    // Reads the gain from the OpenAL source itself, so it shows what the mixer was given and not
    // what the object's volume component holds. The start value of -1 is no valid gain, so a query
    // that writes nothing cannot pass for silence.
    static float Gain(NObj& obj)
    {
        ALfloat gain = -1.0f;
        alGetSourcef(Player(obj)->GetSource().id(), AL_GAIN, &gain);
        return gain;
    }
    // The path starts below the game's data folder and comes back in lower case:
    // Data/Voices/a01.ogg is compared as "/voices/a01.ogg".
    static std::wstring File(NObj& obj) { return Player(obj)->getAudioData()->getFilepath().GetFilepathFromTop(); }
    // This is the play state of the sound. Whether the object itself has ended is asked through
    // GetRunState, and the tests use both.
    static PlayState State(NObj& obj) { return obj.GetAbstractState().GetComponent<CPlayable>().GetPlayState(); }
    // On a scale of 0 to 100, while Gain runs from 0 to 1: a voice at full volume has 100 here and
    // 1.0 there.
    static float Volume(NObj& obj) { return obj.GetAbstractState().GetComponent<CVolume>().val; }

    // Writes straight into the current map of user variables without running a script line, and
    // replaces a variable of the same name.
    void SetUserVar(const std::wstring& name, VNVar var) const
    {
        Sys().user_vars.getCurValMod().el.insert_or_assign(name, std::move(var));
    }
    // Sets method and fade time together, so each call must give both. A fade of 0 lets a cut
    // voice end within a few steps.
    void SetPlayType(VoicePlayMethod method, int32_t fadeout_ms) const
    {
        Sys().sysVoicePlayConfig.setCurVal({method, fadeout_ms});
    }
};

// Compares field by field, so a field added to BacklogVoiceInfo goes unchecked until it is added
// here as well.
bool SameVoice(const BacklogVoiceInfo& a, const BacklogVoiceInfo& b)
{
    return a.voice_file == b.voice_file && a.volume_var == b.volume_var && a.volume_on_var == b.volume_on_var;
}

// ---- voice ----

TEST(CmdHandlerVoice, AVoicePlaysOnceAtTheVoiceVolumeAndIsRemovedAfterwards)
{
    VoiceHost host;
    ASSERT_TRUE(host.StartWaiting());
    // The file has not been fetched yet, so the first run only reports that it is loading.
    // RunFetched then carries the same line through to its final result.
    EXPECT_EQ(host.Run(L"voice alice short.ogg"), CommandResult::async_resource_loading);
    EXPECT_EQ(host.RunFetched(L"voice alice short.ogg"), CommandResult::success);
    const auto alice = VoiceHost::Obj(L"alice");
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->getNType(), NType::sound_voice);
    EXPECT_FALSE(VoiceHost::Player(*alice)->getLooping());
    EXPECT_EQ(VoiceHost::State(*alice), PlayState::playing);
    // Checked before and after a step: the volume must be right from the first moment and not only
    // after the object's first update.
    EXPECT_FLOAT_EQ(VoiceHost::Gain(*alice), 1.0f);
    host.Step();
    EXPECT_FLOAT_EQ(VoiceHost::Gain(*alice), 1.0f);
    // Each poll steps the host, since the object is removed by stepping and not by the sound
    // ending alone. The check goes by name because the local pointer keeps the object itself
    // alive.
    EXPECT_TRUE(Testing::WaitFor([&] {
        host.Step();
        return CObjHelper::getObjWithName(L"alice") == nullptr;
    }));
}

TEST(CmdHandlerVoice, CreatesReplacesAndRefuses)
{
    struct Case {
        const char* what;
        bool playMode;
        const wchar_t* before;  // run first, fetched, when not null
        const wchar_t* line;
        CommandResult result;
        // For a name held by another kind this is null too, because the lookup casts to NVoice.
        const wchar_t* file;  // what "alice" plays afterwards, or null for no voice alice
        float gain = 1.0f;
    };
    const Case cases[] = {
        {"a silent voice", true, nullptr, L"voice0 alice a01.ogg", CommandResult::success, L"/voices/a01.ogg", 0.0f},
        {"a second voice of the name ends the first", true, L"voice alice a01.ogg", L"voice alice a02.ogg",
         CommandResult::success, L"/voices/a02.ogg"},
        {"in the editor", false, nullptr, L"voice alice a01.ogg", CommandResult::failure_play_mode_only, nullptr},
        {"a name held by a sound effect", true, L"soundEffect alice click.ogg repeat", L"voice alice a01.ogg",
         CommandResult::failure_error_handled, nullptr},
        {"a missing file", true, nullptr, L"voice alice missing.ogg", CommandResult::failure_error_handled, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host for each case, so no voice, file or mode carries over from the case before.
        VoiceHost host(c.playMode);
        ASSERT_TRUE(host.StartWaiting());
        std::shared_ptr<NObj> before;
        if (c.before) {
            ASSERT_EQ(host.RunFetched(c.before), CommandResult::success);
            // Kept as the base type, since the earlier object may be a sound effect.
            before = CObjHelper::getObjWithName(L"alice");
        }
        EXPECT_EQ(host.RunFetched(c.line), c.result);
        host.Step();
        const auto alice = VoiceHost::Obj(L"alice");
        if (c.file) {
            ASSERT_TRUE(alice);
            EXPECT_EQ(VoiceHost::File(*alice), c.file);
            EXPECT_FLOAT_EQ(VoiceHost::Gain(*alice), c.gain);
            // Ties the two scales together: a silent voice has gain 0 and volume 0, a normal one
            // gain 1 and volume 100.
            EXPECT_EQ(VoiceHost::Volume(*alice), c.gain * 100.0f);
        } else {
            EXPECT_FALSE(alice);
        }
        // A voice replaced has ended; a refusal leaves what was there.
        if (before && c.result == CommandResult::success) {
            EXPECT_TRUE(is_terminated_state(before->GetRunState()));
        }
        if (before && c.result != CommandResult::success) {
            // Compares pointers, so an object of the same name made anew would fail.
            EXPECT_EQ(CObjHelper::getObjWithName(L"alice"), before);
        }
    }
}

TEST(CmdHandlerVoice, TheBacklogGetsTheVoiceUnlessTheLastTokenSaysNo)
{
    struct Case {
        const wchar_t* line;
        // Stands for both records at once, the last voice kept for voiceReplay and the one waiting
        // for the next backlog line: a voice line writes either both or neither.
        std::optional<BacklogVoiceInfo> recorded;  // empty: neither changes
        const wchar_t* volumeVar;
        const wchar_t* volumeOnVar;
    };
    const Case cases[] = {
        {L"voice alice a01.ogg", BacklogVoiceInfo{L"a01.ogg", L"", L""}, L"", L""},
        {L"voice alice a01.ogg vol_a on_a", BacklogVoiceInfo{L"a01.ogg", L"vol_a", L"on_a"}, L"vol_a", L"on_a"},
        {L"voice alice a01.ogg noBacklogAddition", std::nullopt, L"", L""},
        {L"voice alice a01.ogg vol_a noBacklogAddition", std::nullopt, L"vol_a", L""},
        // Only the last token is the option; before it, it is the volume variable's name.
        {L"voice alice a01.ogg noBacklogAddition on_a", BacklogVoiceInfo{L"a01.ogg", L"noBacklogAddition", L"on_a"},
         L"noBacklogAddition", L"on_a"},
    };
    VoiceHost host;
    ASSERT_TRUE(host.StartWaiting());
    const BacklogVoiceInfo earlier{L"earlier.ogg", L"v", L"o"};
    for (const Case& c : cases) {
        SCOPED_TRACE(VoiceNarrow(c.line));
        // Both records are set to a known state before each line. Without this, a line that
        // records nothing could not be told from one that repeats what the line before it left.
        host.Sys().lastVoice = earlier;
        VoiceHost::Backlog().Reset();
        EXPECT_EQ(host.RunFetched(c.line), CommandResult::success);
        const auto alice = VoiceHost::Obj(L"alice");
        ASSERT_TRUE(alice);
        EXPECT_EQ(alice->volume_var, c.volumeVar);
        EXPECT_EQ(alice->volume_on_var, c.volumeOnVar);
        if (c.recorded) {
            EXPECT_TRUE(SameVoice(host.Sys().lastVoice, *c.recorded));
            ASSERT_TRUE(VoiceHost::Backlog().GetVoiceToInsert());
            // The pending voice must match in all three fields, so a variable name shifted into
            // its neighbour's place is caught.
            EXPECT_TRUE(SameVoice(*VoiceHost::Backlog().GetVoiceToInsert(), *c.recorded));
        } else {
            EXPECT_TRUE(SameVoice(host.Sys().lastVoice, earlier));
            EXPECT_FALSE(VoiceHost::Backlog().GetVoiceToInsert());
        }
    }
    // A second voice before the next recorded line takes the pending place.
    host.ClearLog();
    // The last case of the loop left a01.ogg pending, and this line needs that: only then is there
    // something to overwrite and log.
    EXPECT_EQ(host.RunFetched(L"voice bob b01.ogg"), CommandResult::success);
    EXPECT_EQ(host.LogCount("_voice_to_insert: overwriting existing"), 1);
    EXPECT_EQ(VoiceHost::Backlog().GetVoiceToInsert()->voice_file, L"b01.ogg");
}

// ---- New voices and reading on fade the voices that play ----

TEST(CmdHandlerVoice, UnderCutOnNewVoiceANewVoiceFadesTheOthersOut)
{
    VoiceHost host;
    ASSERT_TRUE(host.StartWaiting());
    ASSERT_EQ(host.RunFetched(L"voice alice a01.ogg"), CommandResult::success);
    const auto alice = VoiceHost::Obj(L"alice");
    ASSERT_TRUE(alice);

    // Continue after text: both play.
    host.SetPlayType(VoicePlayMethod::continue_after_text, 500);
    ASSERT_EQ(host.RunFetched(L"voice carol a02.ogg"), CommandResult::success);
    // 100 ms is enough for a fade of 500 ms to show in the gain if one had been started by
    // mistake.
    host.Steps(10, 10.0);
    EXPECT_EQ(alice->getName(), L"alice");
    EXPECT_FLOAT_EQ(VoiceHost::Gain(*alice), 1.0f);
    ASSERT_TRUE(VoiceHost::Obj(L"carol"));
    // Carol is removed before the method changes, so alice is the only voice left for bob's line
    // to fade.
    VoiceHost::Obj(L"carol")->Destroy();
    host.Step();

    host.SetPlayType(VoicePlayMethod::cut_on_new_voice, 500);
    // Refused lines change no voice: a missing file, and the editor.
    EXPECT_EQ(host.RunFetched(L"voice bob missing.ogg"), CommandResult::failure_error_handled);
    // The name is the mark to watch: a voice sent into its fade is renamed at once, long before
    // its gain has dropped.
    EXPECT_EQ(alice->getName(), L"alice");
    // Switches the running host to the editor for a single line, and back before the next.
    host.Core().gameplaymode = false;
    EXPECT_EQ(host.RunFetched(L"voice bob b01.ogg"), CommandResult::failure_play_mode_only);
    host.Core().gameplaymode = true;
    EXPECT_EQ(alice->getName(), L"alice");

    // A line that waits for its file marks nothing until it runs again, then marks once.
    EXPECT_EQ(host.Run(L"voice bob b02.ogg"), CommandResult::async_resource_loading);
    EXPECT_EQ(alice->getName(), L"alice");
    EXPECT_EQ(host.RunFetched(L"voice bob b02.ogg"), CommandResult::success);
    // The suffix is added once, even though the line ran more than once while its file was
    // loading. The old name is thereby free for a new voice during the fade.
    EXPECT_EQ(alice->getName(), L"alice_auto_destroyed_voice");
    const auto bob = VoiceHost::Obj(L"bob");
    ASSERT_TRUE(bob);
    // 25 steps of 10 ms are 250 of the fade's 500 ms. The bounds are wide because the curve need
    // not be at 0.5 there.
    host.Steps(25, 10.0);
    // Halfway down, in the fade's own curve.
    const float halfway = VoiceHost::Gain(*alice);
    EXPECT_GT(halfway, 0.1f);
    EXPECT_LT(halfway, 0.9f);
    EXPECT_FLOAT_EQ(VoiceHost::Gain(*bob), 1.0f);
    // Now at 450 ms: the fade is still running and must have gone lower.
    host.Steps(20, 10.0);
    EXPECT_LT(VoiceHost::Gain(*alice), halfway);
    // At 550 ms the fade is over, so the object has ended and its renamed entry is gone, while bob
    // has kept his name.
    host.Steps(10, 10.0);
    EXPECT_TRUE(is_terminated_state(alice->GetRunState()));
    EXPECT_FALSE(CObjHelper::getObjWithName(L"alice_auto_destroyed_voice"));
    EXPECT_EQ(bob->getName(), L"bob");
}

TEST(CmdHandlerVoice, ReadingOnEndsTheVoiceUnderCutAfterText)
{
    for (const VoicePlayMethod method : {VoicePlayMethod::cut_after_text, VoicePlayMethod::continue_after_text}) {
        SCOPED_TRACE(VoiceNarrow(to_string(method)));
        VoiceHost host;
        ASSERT_TRUE(host.StartWaiting());
        // With no fade time the few steps below are enough for a cut voice to end.
        host.SetPlayType(method, 0);
        ASSERT_EQ(host.RunFetched(L"voice alice a01.ogg"), CommandResult::success);
        const auto alice = VoiceHost::Obj(L"alice");
        ASSERT_TRUE(alice);
        // The main script must have reached its wait, as continueRead is the reader moving on from
        // there.
        ASSERT_EQ(host.Main()->getParserState(), ParserState::PARSE_FIN);
        EXPECT_EQ(host.Run(L"continueRead"), CommandResult::success);
        const bool cut = method == VoicePlayMethod::cut_after_text;
        EXPECT_EQ(alice->getName(), cut ? L"alice_auto_destroyed_voice" : L"alice");
        host.Steps(5);
        EXPECT_EQ(is_terminated_state(alice->GetRunState()), cut);
        // In the cut case the lookup fails because the voice was first renamed and then removed.
        // In the other case the same voice must still be found.
        EXPECT_EQ(VoiceHost::Obj(L"alice") != nullptr, !cut);
    }
}

// ---- voiceReplay and the backlog's replay line ----

TEST(CmdHandlerVoice, VoiceReplayPlaysTheLastBacklogVoiceAgain)
{
    VoiceHost host;
    ASSERT_TRUE(host.StartWaiting());
    // Nothing has been recorded yet, so there is no voice to repeat. The result is a failure that
    // does not count as an error.
    EXPECT_EQ(host.Run(L"voiceReplay"), CommandResult::failure_no_error);
    EXPECT_FALSE(CObjHelper::getObjWithName(L"vn_replay_voice"));

    // The volume of 50 appears below as a gain of 0.5, which shows that the replay reads the
    // variable and does not merely carry its name along.
    host.SetUserVar(L"vol_a", VNVar(50.0f, VNVarRange::GLOBAL));
    host.SetUserVar(L"on_a", VNVar(true, VNVarRange::GLOBAL));
    ASSERT_EQ(host.RunFetched(L"voice alice a01.ogg vol_a on_a"), CommandResult::success);
    // Bob plays last but is not recorded, so the replay has to go back to alice's file and
    // variables.
    ASSERT_EQ(host.RunFetched(L"voice bob b01.ogg noBacklogAddition"), CommandResult::success);
    const BacklogVoiceInfo last = host.Sys().lastVoice;
    // Empties the pending place that alice's line filled, so that a voice found there afterwards
    // could only come from the replay.
    VoiceHost::Backlog().Reset();

    EXPECT_EQ(host.RunFetched(L"voiceReplay"), CommandResult::success);
    const auto replay = VoiceHost::Obj(L"vn_replay_voice");
    ASSERT_TRUE(replay);
    EXPECT_EQ(VoiceHost::File(*replay), L"/voices/a01.ogg");
    EXPECT_EQ(replay->volume_var, L"vol_a");
    EXPECT_EQ(replay->volume_on_var, L"on_a");
    EXPECT_FLOAT_EQ(VoiceHost::Gain(*replay), 0.5f);
    EXPECT_TRUE(SameVoice(host.Sys().lastVoice, last));
    EXPECT_FALSE(VoiceHost::Backlog().GetVoiceToInsert());
    // The others fade out over 200 ms.
    for (const wchar_t* name : {L"alice_auto_destroyed_voice", L"bob_auto_destroyed_voice"})
        EXPECT_TRUE(CObjHelper::getObjWithName(name)) << VoiceNarrow(name);
    // 100 of the 200 ms, so the gain has to lie between the two ends.
    host.Steps(10, 10.0);
    const float halfway = VoiceHost::Gain(*CObjHelper::getObjWithName(L"bob_auto_destroyed_voice"));
    EXPECT_GT(halfway, 0.1f);
    EXPECT_LT(halfway, 0.9f);
    // 120 ms more make 220, past the end of the fade.
    host.Steps(12, 10.0);
    EXPECT_FALSE(CObjHelper::getObjWithName(L"alice_auto_destroyed_voice"));
    EXPECT_FALSE(CObjHelper::getObjWithName(L"bob_auto_destroyed_voice"));

    // An empty volume variable keeps its place: the volume-on name stays the volume-on name.
    host.Sys().lastVoice = BacklogVoiceInfo{L"a01.ogg", L"", L"on_a"};
    // If the empty name were dropped from the line, on_a would move up into the volume variable's
    // place.
    EXPECT_EQ(host.RunFetched(L"voiceReplay"), CommandResult::success);
    const auto again = VoiceHost::Obj(L"vn_replay_voice");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->volume_var, L"");
    EXPECT_EQ(again->volume_on_var, L"on_a");
    // With no volume variable the voice plays at full volume, where the replay before it was at
    // half.
    EXPECT_FLOAT_EQ(VoiceHost::Gain(*again), 1.0f);
}

TEST(CmdHandlerVoice, ABacklogReplayIsNotFetchedAndANewVoiceStopsIt)
{
    VoiceHost host;
    ASSERT_TRUE(host.StartWaiting());
    // Builds a new line for each call. The two empty tokens hold the places of the volume and
    // volume-on variables, and the parse type is what marks the line as a replay from the backlog.
    const auto replayLine = [] {
        return NCommands::MakeVoiceLine({L"voice", L"vn_sysVoice_backlogReplay", L"b02.ogg", L"", L""},
                                        ParseType::backlog_replay);
    };
    // Never fetched before, yet played at once: the button's line cannot wait.
    EXPECT_EQ(NCommands::PlayVoice(replayLine(), false, false), CommandResult::success);
    const auto first = VoiceHost::Obj(L"vn_sysVoice_backlogReplay");
    ASSERT_TRUE(first);
    EXPECT_EQ(VoiceHost::State(*first), PlayState::playing);
    EXPECT_FALSE(VoiceHost::Backlog().GetVoiceToInsert());

    // Another replay does not stop itself: it takes the old one's place.
    EXPECT_EQ(NCommands::PlayVoice(replayLine(), false, false), CommandResult::success);
    const auto second = VoiceHost::Obj(L"vn_sysVoice_backlogReplay");
    ASSERT_TRUE(second);
    // The first voice is still held by its pointer, so its address cannot be reused and differing
    // pointers really mean a new object.
    EXPECT_NE(second, first);
    EXPECT_EQ(VoiceHost::State(*second), PlayState::playing);

    EXPECT_EQ(host.RunFetched(L"voice carl a01.ogg"), CommandResult::success);
    // An ordinary voice stops the replay at once, with no step in between, so the two are never
    // left playing together.
    EXPECT_EQ(VoiceHost::State(*second), PlayState::stopped);
    EXPECT_EQ(VoiceHost::State(*VoiceHost::Obj(L"carl")), PlayState::playing);
}

// ---- bgvoice ----

TEST(CmdHandlerVoice, BgvoiceTakesItsVariablesAndFadeTime)
{
    VoiceHost host;
    ASSERT_TRUE(host.StartWaiting());
    // "none" stands for no variable and leaves the name empty, so the volume-on name can be given
    // without a volume name. The last token is the fade time in milliseconds.
    EXPECT_EQ(host.RunFetched(L"bgvoice crowd murmur.ogg none on_var 1500"), CommandResult::success);
    const auto crowd = VoiceHost::Obj<NBGVoice>(L"crowd");
    ASSERT_TRUE(crowd);
    EXPECT_EQ(crowd->getNType(), NType::sound_bgvoice);
    EXPECT_TRUE(VoiceHost::Player(*crowd)->getLooping());
    EXPECT_EQ(crowd->volume_var, L"");
    EXPECT_EQ(crowd->volume_on_var, L"on_var");
    EXPECT_EQ(crowd->fade_total_ms, 1500.0);
    EXPECT_EQ(crowd->pause_on_voice_with_prefix, L"");

    // The last token is no number, so it is taken as the volume-on name and the fade time keeps
    // its default of 300 ms.
    EXPECT_EQ(host.RunFetched(L"bgvoice0 street murmur.ogg vol bob_"), CommandResult::success);
    const auto street = VoiceHost::Obj<NBGVoice>(L"street");
    ASSERT_TRUE(street);
    EXPECT_EQ(street->volume_var, L"vol");
    EXPECT_EQ(street->volume_on_var, L"bob_");
    EXPECT_EQ(street->fade_total_ms, 300.0);
    EXPECT_EQ(VoiceHost::Volume(*street), 0.0f);

    // The same name replaces; another kind's name is refused.
    EXPECT_EQ(host.RunFetched(L"bgvoice crowd murmur.ogg none none 20.5"), CommandResult::success);
    // The old object is still held here, so its end can be read although the name already belongs
    // to the new one.
    EXPECT_TRUE(is_terminated_state(crowd->GetRunState()));
    // The fade time keeps its fraction and is not cut to a whole number.
    EXPECT_EQ(VoiceHost::Obj<NBGVoice>(L"crowd")->fade_total_ms, 20.5);
    ASSERT_EQ(host.RunFetched(L"voice alice a01.ogg"), CommandResult::success);
    EXPECT_EQ(host.RunFetched(L"bgvoice alice murmur.ogg"), CommandResult::failure_error_handled);

    host.Core().gameplaymode = false;
    EXPECT_EQ(host.RunFetched(L"bgvoice hall murmur.ogg"), CommandResult::failure_play_mode_only);
    EXPECT_FALSE(CObjHelper::getObjWithName(L"hall"));
}

// ---- setAutoVoice and autoVoice ----

TEST(CmdHandlerVoice, AutoVoicePlaysTheSeriesInTurn)
{
    VoiceHost host;
    ASSERT_TRUE(host.StartWaiting());
    // Looks the series up again on each call and gives null if it is missing. The pointer leads
    // into the settings' map, so it is used at once and not kept across a line that may change the
    // series.
    const auto series = [&host](const wchar_t* name) -> const SysVars::VoiceAutoResInfo* {
        const auto& all = host.Sys().voiceAutoRes.getCurVal().el;
        const auto found = all.find(name);
        return found == all.end() ? nullptr : &found->second;
    };
    // The format takes the number with at least three digits: 21 gives v021.ogg, and the next call
    // gives v022.ogg.
    EXPECT_EQ(host.Run(L"setAutoVoice me v%03d.ogg 21"), CommandResult::success);
    for (const wchar_t* file : {L"/voices/v021.ogg", L"/voices/v022.ogg"}) {
        SCOPED_TRACE(VoiceNarrow(file));
        EXPECT_EQ(host.RunFetched(L"autoVoice me alice"), CommandResult::success);
        const auto alice = VoiceHost::Obj(L"alice");
        ASSERT_TRUE(alice);
        EXPECT_EQ(VoiceHost::File(*alice), file);
        EXPECT_FLOAT_EQ(VoiceHost::Gain(*alice), 1.0f);
    }
    ASSERT_TRUE(series(L"me"));
    // Two voices played from 21, so the number is 23. RunFetched may run a line again while its
    // file loads, and those extra runs must not count.
    EXPECT_EQ(series(L"me")->next_number, 23);
    EXPECT_EQ(host.Sys().lastVoice.voice_file, L"v022.ogg");

    // The silent form passes its command word on; noBacklogAddition as the last token too.
    EXPECT_EQ(host.Run(L"setAutoVoice me v%03d.ogg 21"), CommandResult::success);
    host.Sys().lastVoice = {};
    // The number was set back to 21 above, so this voice takes v021.ogg and leaves the series at
    // 22, which the checks below rely on.
    EXPECT_EQ(host.RunFetched(L"autoVoice0 me alice noBacklogAddition"), CommandResult::success);
    EXPECT_EQ(VoiceHost::Volume(*VoiceHost::Obj(L"alice")), 0.0f);
    EXPECT_FLOAT_EQ(VoiceHost::Gain(*VoiceHost::Obj(L"alice")), 0.0f);
    EXPECT_TRUE(host.Sys().lastVoice.voice_file.empty());

    host.ClearLog();
    EXPECT_EQ(host.Run(L"autoVoice x alice"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("voice auto play type:'x', does not exist"), 1);

    // The whole token must be a number, so "1x" is not read as 1. The refused line leaves the
    // series at 22.
    EXPECT_EQ(host.Run(L"setAutoVoice me v%03d.ogg 1x"), CommandResult::error_invalid_input);
    EXPECT_EQ(series(L"me")->next_number, 22);
    EXPECT_EQ(host.Run(L"setAutoVoice her h%d.ogg 1 vol on"), CommandResult::success);
    ASSERT_TRUE(series(L"her"));
    EXPECT_EQ(series(L"her")->volume_var, L"vol");
    EXPECT_EQ(series(L"her")->volume_on_var, L"on");
    EXPECT_EQ(series(L"her")->format, L"h%d.ogg");

    // In the editor the voice is refused, yet the series moves on.
    host.Core().gameplaymode = false;
    // The result is the series' own and not the voice's: it reports success and goes from 22 to 23
    // although no object was made.
    EXPECT_EQ(host.RunFetched(L"autoVoice me bob"), CommandResult::success);
    EXPECT_FALSE(CObjHelper::getObjWithName(L"bob"));
    EXPECT_EQ(series(L"me")->next_number, 23);
}

TEST(CmdHandlerVoice, AFormatThatCannotBeAppliedIsTriedAsTheFileName)
{
    VoiceHost host;
    ASSERT_TRUE(host.StartWaiting());
    // A series has a single whole number to offer. %s and %n would take it for a pointer, %d%d
    // asks for a second one, and the last format asks for a width of almost a billion characters.
    for (const wchar_t* format : {L"%s", L"%n", L"%d%d", L"%999999999d"}) {
        SCOPED_TRACE(VoiceNarrow(format));
        // Any format is accepted here and the number is set to 5 anew each time. The format is
        // judged only when autoVoice uses it.
        ASSERT_EQ(host.Run(std::wstring(L"setAutoVoice me ") + format + L" 5"), CommandResult::success);
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(L"autoVoice me alice"), CommandResult::failure_error_handled);
        // Once per run of the line: it ran again while the fetch of the raw name was under way.
        EXPECT_GE(host.LogCount("could not format: '" + VoiceNarrow(format) + "'"), 1) << host.Log();
        // The raw format shows up in the log as a file name below voices, which proves that the
        // fallback was tried.
        EXPECT_NE(host.Log().find("voices/" + VoiceNarrow(format)), std::string::npos) << host.Log();
        // No file was found, so the number stays at 5, unlike in the editor case above, where the
        // series moves on without a voice.
        EXPECT_EQ(host.Sys().voiceAutoRes.getCurVal().el.at(L"me").next_number, 5);
    }
}

}  // namespace
}  // namespace zav
