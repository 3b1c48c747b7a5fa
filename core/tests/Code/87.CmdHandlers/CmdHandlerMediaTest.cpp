// Music, sound effects, synced sounds, sound checkers and the playback controls, played through
// command lines in the script host on OpenAL Soft's null back end. The objects' own per-frame rules
// are their tests' (80.Obj/Media); these cover what the commands read, create, replace and refuse.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>

#include <AL/al.h>
#include <AL/alext.h>
#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/NMusic.h"
#include "Code/80.Obj/Media/NSound.h"
#include "Code/80.Obj/Media/NSyncSound.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/AudioFiles.h"
#include "Support/AudioGame.h"
#include "Support/CheckCapture.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::AudioFormat::OggVorbis;
using Testing::AudioFormat::Wav16;
using Testing::ScriptHost;
using Testing::Tone;
using Testing::WaitFor;

// A host whose game holds: BGM/theme.ogg and BGM/other.ogg (2 s), BGM/long.wav (10 s at 44100 Hz),
// BGM/tone.wav (10 s), SFX/click.wav (200 ms), and the file x.ogg beside the data folder.
class MediaHost : public ScriptHost {
public:
    // The files are written in the constructor, so they are in place before a script is started.
    // playMode false gives the editor, where some commands behave differently and each line keeps
    // its own record.
    explicit MediaHost(bool playMode = true) : ScriptHost(Options{.playMode = playMode, .settingsAttributes = {}, .gameSettingsAttributes = {}})
    {
        WriteFile("Data/BGM/theme.ogg", Testing::ToneBytes(Tone{.format = OggVorbis(), .channels = 1, .seconds = 2}));
        WriteFile("Data/BGM/other.ogg",
                  Testing::ToneBytes(Tone{.format = OggVorbis(), .channels = 1, .seconds = 2, .hz = 330}));
        WriteFile("Data/BGM/long.wav", Testing::ToneBytes(Tone{.format = Wav16(), .channels = 1, .seconds = 10}));
        WriteFile("Data/BGM/tone.wav",
                  Testing::ToneBytes(Tone{.format = Wav16(), .channels = 1, .seconds = 10, .hz = 660}));
        WriteFile("Data/SFX/click.wav", Testing::ToneBytes(Tone{.format = Wav16(), .seconds = 0.2}));
        WriteFile("x.ogg", Testing::ToneBytes(Tone{.format = OggVorbis(), .channels = 1, .seconds = 1}));
    }

    // A main script that has nothing to read: the test runs its lines itself.
    bool StartEmpty() { return Start("// lines come from the test\n") && (Step(), true); }

    // Null means either that no object has the name or that it is of another kind than T, so a
    // non-null result also checks the kind.
    template <typename T = NObj>
    static std::shared_ptr<T> Obj(const wchar_t* name)
    {
        return std::dynamic_pointer_cast<T>(CObjHelper::getObjWithName(name));
    }
    // The object must have a sound player component. The pointer belongs to that component, so use
    // it only while the object is held.
    static SoundPlayer* Player(NObj& obj)
    {
        return obj.GetAbstractState().GetComponent<CSoundPlayer>().GetPlayer();
    }
    static float Volume(NObj& obj) { return obj.GetAbstractState().GetComponent<CVolume>().val; }
    static PlayState State(NObj& obj) { return obj.GetAbstractState().GetComponent<CPlayable>().GetPlayState(); }
    static ALint SourceInt(NObj& obj, ALenum what)
    {
        // If the query fails, -1 stays, which equals neither AL_TRUE nor AL_FALSE, so a broken
        // source cannot pass for a looping or a non-looping one.
        ALint value = -1;
        alGetSourcei(Player(obj)->GetSource().id(), what, &value);
        return value;
    }
    static float Gain(NObj& obj)
    {
        // A source's gain is never negative, so -1 shows that nothing was read.
        ALfloat gain = -1.0f;
        alGetSourcef(Player(obj)->GetSource().id(), AL_GAIN, &gain);
        return gain;
    }
    static std::array<ALint, 2> LoopPoints(NObj& obj)
    {
        // The extension gives two values, start and end, counted in sample frames. They belong to
        // the buffer and not to the source, so everything that plays the same buffer shares them.
        std::array<ALint, 2> points{-1, -1};
        alGetBufferiv(Player(obj)->getAudioData()->getBuffer().id(), AL_LOOP_POINTS_SOFT, points.data());
        return points;
    }
    static bool Running(const wchar_t* name) { return Obj(name) != nullptr; }
};

std::string Narrow(const std::wstring& text) { return NHelper::ws2s(text); }

struct Refusal {
    const wchar_t* line;
    CommandResult result;
    // Logged once, when set.
    const char* logged;
};

// Each line is refused with its result and leaves no object of the name running.
void ExpectRefusals(MediaHost& host, std::initializer_list<Refusal> refusals, const wchar_t* name, bool fetched)
{
    // The name must be free before the call, since an object already running under it would make
    // the last check fail even for a line that was properly refused.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(Narrow(r.line));
        host.ClearLog();
        // Lines that name a file need RunFetched to get past the loading result; lines without one
        // can be run directly.
        EXPECT_EQ(fetched ? host.RunFetched(r.line) : host.Run(r.line), r.result);
        if (r.logged) {
            EXPECT_EQ(host.LogCount(r.logged), 1) << host.Log();
        }
        EXPECT_FALSE(MediaHost::Running(name));
    }
}

// ---- Music ----

TEST(CmdHandlerMusic, BgmCreatesReplacesAndRefuses)
{
    MediaHost host;
    ASSERT_TRUE(host.StartEmpty());
    // The file is not loaded yet, so the first run only starts the load, and the line has to be
    // run again to make the music.
    EXPECT_EQ(host.Run(L"bgm theme.ogg repeat"), CommandResult::async_resource_loading);
    EXPECT_EQ(host.RunFetched(L"bgm theme.ogg repeat"), CommandResult::success);
    // Without a name the music goes under this fixed one and has its own object type.
    const auto bgm = MediaHost::Obj<NMusic>(L"vn_sysBGM");
    ASSERT_TRUE(bgm);
    EXPECT_EQ(bgm->getNType(), NType::sysBackgroundMusic);
    EXPECT_EQ(MediaHost::SourceInt(*bgm, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(MediaHost::Volume(*bgm), 100.0f);

    struct Case {
        const wchar_t* line;
        CommandResult result;
        const wchar_t* made;  // the music object the line makes, or null
        bool loops = false;
        float volume = 100.0f;
    };
    // A first argument without a dot is a name, so a line holding just theme has no file and is
    // invalid. The two handled failures at the end run while field is playing, which tests that a
    // refused line leaves it alone.
    const Case cases[] = {
        {L"bgm field theme.ogg repeat", CommandResult::success, L"field", true},
        {L"bgm0 field2 theme.ogg", CommandResult::success, L"field2", false, 0.0f},
        {L"bgm theme", CommandResult::error_invalid_input, nullptr},
        // The option is seen only right after the file.
        {L"bgm field3 theme.ogg again repeat", CommandResult::success, L"field3", false},
        // A name with a dot is taken for the file.
        {L"bgm my.field theme.ogg", CommandResult::failure_error_handled, nullptr},
        {L"bgm field missing.ogg", CommandResult::failure_error_handled, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.line));
        // Taken before the line runs, to be compared with what has the name afterwards. It is null
        // for the first row, which makes the object.
        const auto field = MediaHost::Obj<NMusic>(L"field");
        EXPECT_EQ(host.RunFetched(c.line), c.result);
        host.Step();
        if (c.made) {
            const auto made = MediaHost::Obj<NMusic>(c.made);
            ASSERT_TRUE(made);
            EXPECT_EQ(MediaHost::SourceInt(*made, AL_LOOPING), c.loops ? AL_TRUE : AL_FALSE);
            EXPECT_EQ(MediaHost::Volume(*made), c.volume);
        } else if (field) {
            EXPECT_EQ(MediaHost::Obj<NMusic>(L"field"), field);
            EXPECT_EQ(MediaHost::State(*field), PlayState::playing);
        }
    }
    // None of the lines for named music may replace the unnamed one; they play side by side.
    EXPECT_EQ(MediaHost::Obj<NMusic>(L"vn_sysBGM"), bgm);

    // The sound repeats so that it still holds the name door when the bgm line asks for it.
    ASSERT_EQ(host.RunFetched(L"soundEffect door click.wav repeat"), CommandResult::success);
    host.ClearLog();
    // Music replaces music of the same name, but it does not take a name from an object of another
    // kind.
    EXPECT_EQ(host.RunFetched(L"bgm door theme.ogg"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("name 'door' already belongs to an object of another kind"), 1) << host.Log();
}

TEST(CmdHandlerMusic, AutoContinueKeepsTheSameFilePlaying)
{
    MediaHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"bgm field theme.ogg repeat"), CommandResult::success);
    const auto field = MediaHost::Obj<NMusic>(L"field");
    ASSERT_TRUE(field);
    // Playback runs in real time and not by host steps, so the test waits for it. More than 300 ms
    // leaves room to tell a continued track from one that began again.
    ASSERT_TRUE(WaitFor([&] { return MediaHost::Player(*field)->GetPlaybackMs() > 300.0f; }));
    const float before = MediaHost::Player(*field)->GetPlaybackMs();

    host.ClearLog();
    // The name differs only in case from the one playing and still counts as the same file. The
    // result is a success of its own kind, which says that nothing was done.
    EXPECT_EQ(host.RunFetched(L"bgm field Theme.OGG repeat"), CommandResult::success_unhandled_as_repeating);
    EXPECT_EQ(host.LogCount("[Execute_bgm] bgmAutoWait. skipping command since same file: Theme.OGG"), 1);
    host.Step();
    // The same object and a position no earlier than before: the music was neither replaced nor
    // rewound.
    EXPECT_EQ(MediaHost::Obj<NMusic>(L"field"), field);
    EXPECT_GE(MediaHost::Player(*field)->GetPlaybackMs(), before);

    // With the setting off, the very line that was skipped above replaces the music and starts it
    // from the beginning.
    EXPECT_EQ(host.Run(L"bgmAutoContinue false"), CommandResult::success);
    EXPECT_EQ(host.RunFetched(L"bgm field Theme.OGG repeat"), CommandResult::success);
    const auto restarted = MediaHost::Obj<NMusic>(L"field");
    ASSERT_TRUE(restarted);
    EXPECT_NE(restarted, field);
    // The old music has ended as soon as the line returns; no host step is needed for it.
    EXPECT_TRUE(is_terminated_state(field->GetRunState()));
    EXPECT_LT(MediaHost::Player(*restarted)->GetPlaybackMs(), before);

    EXPECT_EQ(host.Run(L"bgmAutoContinue true"), CommandResult::success);
    // Continuing applies only to the same file, so another file replaces the music even with the
    // setting on.
    EXPECT_EQ(host.RunFetched(L"bgm field other.ogg repeat"), CommandResult::success);
    const auto other = MediaHost::Obj<NMusic>(L"field");
    ASSERT_TRUE(other);
    EXPECT_NE(other, restarted);
    EXPECT_EQ(other->GetPlayFilename(), NFilepath(L"/bgm/other.ogg"));

    EXPECT_EQ(host.Run(L"bgmAutoContinue yes"), CommandResult::error_invalid_input);
}

TEST(CmdHandlerMusic, LoopRegionSetsTheFirstOrTheNamedMusic)
{
    MediaHost host;
    ASSERT_TRUE(host.StartEmpty());
    host.ClearLog();
    EXPECT_EQ(host.Run(L"loopRegion 1 2"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) [Execute_loopRegion] no bgm currently playing"), 1) << host.Log();

    ASSERT_EQ(host.RunFetched(L"bgm field long.wav repeat"), CommandResult::success);
    auto field = MediaHost::Obj<NMusic>(L"field");
    ASSERT_TRUE(field);
    // 441000 sample frames, the full length of long.wav.
    const ALint length = 10 * 44100;

    struct Case {
        const wchar_t* line;
        CommandResult result;
        CoreMath::Vector2i region;
        std::array<ALint, 2> points;
    };
    // Regions are given in milliseconds and become sample frames at 44100 Hz: 2000 * 44.1 = 88200
    // and 9000 * 44.1 = 396900. Refused rows expect the values of the row before them. The
    // fraction in 2000.9 is dropped before the conversion, so the start is again 88200.
    const Case cases[] = {
        {L"loopRegion 2000 9000", CommandResult::success, {2000, 9000}, {88200, 396900}},
        {L"loopRegion field 1000 5000", CommandResult::success, {1000, 5000}, {44100, 220500}},
        {L"loopRegion ghost 1 2", CommandResult::failure_error_handled, {1000, 5000}, {44100, 220500}},
        {L"loopRegion field a 2", CommandResult::error_invalid_input, {1000, 5000}, {44100, 220500}},
        {L"loopRegion field 2000.9 9000", CommandResult::success, {2000, 9000}, {88200, 396900}},
        // No region: the whole buffer loops again.
        {L"loopRegion field -1 -1", CommandResult::success, {-1, -1}, {0, length}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.line));
        host.ClearLog();
        EXPECT_EQ(host.Run(c.line), c.result);
        // Both places are checked: the object's state, which is what gets saved, and the buffer,
        // which is what is heard.
        EXPECT_EQ(field->GetState()._loop_region, c.region);
        EXPECT_EQ(MediaHost::LoopPoints(*field), c.points);
    }
    host.ClearLog();
    host.Run(L"loopRegion ghost 1 2");
    EXPECT_EQ(host.LogCount("(error) [Execute_loopRegion] no bgm with name: 'ghost' currently playing"), 1);

    // A save and load keeps the whole buffer, even when the cached buffer held a region meanwhile.
    pugi::xml_document doc;
    pugi::xml_node obj_node = doc.append_child("obj");
    ASSERT_TRUE(field->SaveObjToData(obj_node));
    // This goes past the object's state, so the buffer now holds a region that the saved data does
    // not. Loading must set the whole range again and not trust what the cached buffer holds.
    MediaHost::Player(*field)->setLoopPoints(1000, 2000);
    // Loop points change only on a buffer no other source holds: the saved scene is gone first.
    field->Destroy();
    // Destroy alone is not enough while this pointer keeps the object alive. Dropping it and
    // running a step lets the old source go.
    field.reset();
    host.Step();
    const auto loaded = NMusic::CreateFromData(obj_node);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetState()._loop_region, (CoreMath::Vector2i{-1, -1}));
    // The saved -1, -1 stands for no region, so the loop points are the full 0 to 441000.
    EXPECT_EQ(MediaHost::LoopPoints(*loaded), (std::array<ALint, 2>{0, length}));
}

// ---- Sound effects ----

TEST(CmdHandlerSoundEffect, PlaysOnceOrLoopsAndReplacesItsName)
{
    MediaHost host;
    ASSERT_TRUE(host.StartEmpty());
    EXPECT_EQ(host.RunFetched(L"soundEffect door click.wav"), CommandResult::success);
    const auto once = MediaHost::Obj<NSound>(L"door");
    ASSERT_TRUE(once);
    EXPECT_EQ(MediaHost::SourceInt(*once, AL_LOOPING), AL_FALSE);
    // The file lasts 200 ms, and a sound played once ends its object by itself, which frees the
    // name for the next line.
    EXPECT_TRUE(host.StepUntil([] { return !MediaHost::Running(L"door"); }));

    EXPECT_EQ(host.RunFetched(L"soundEffect door click.wav repeat"), CommandResult::success);
    const auto looping = MediaHost::Obj<NSound>(L"door");
    ASSERT_TRUE(looping);
    EXPECT_EQ(MediaHost::SourceInt(*looping, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(MediaHost::Volume(*looping), 100.0f);
    // Unlike bgm, the same line with the same file is not skipped: the running loop ends and a new
    // one takes its place.
    EXPECT_EQ(host.RunFetched(L"soundEffect door click.wav repeat"), CommandResult::success);
    EXPECT_TRUE(is_terminated_state(looping->GetRunState()));
    EXPECT_NE(MediaHost::Obj<NSound>(L"door"), looping);

    EXPECT_EQ(host.RunFetched(L"soundEffect0 quiet click.wav repeat"), CommandResult::success);
    const auto quiet = MediaHost::Obj<NSound>(L"quiet");
    ASSERT_TRUE(quiet);
    EXPECT_EQ(MediaHost::Volume(*quiet), 0.0f);
    // Volume is the object's own value and gain is what OpenAL was given; both must be 0 from the
    // start, or the sound would be heard briefly.
    EXPECT_EQ(MediaHost::Gain(*quiet), 0.0f);

    // In the editor a one-shot is refused after its file was fetched; a loop is made.
    host.Core().gameplaymode = false;
    // This file does not exist, and the line fails for that reason and not for the mode. Together
    // with the next line this shows that the file is looked at before the play mode is.
    EXPECT_EQ(host.RunFetched(L"soundEffect knock SFX/knock.wav"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.RunFetched(L"soundEffect knock click.wav"), CommandResult::failure_play_mode_only);
    EXPECT_FALSE(MediaHost::Running(L"knock"));
    EXPECT_EQ(host.RunFetched(L"soundEffect knock click.wav repeat"), CommandResult::success);
    EXPECT_TRUE(MediaHost::Running(L"knock"));
}

TEST(CmdHandlerSoundEffect, LogAmplitudeSwitchesTheAmplitudeLog)
{
    MediaHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"soundEffect door click.wav repeat"), CommandResult::success);
    const auto door = MediaHost::Obj<NSound>(L"door");
    ASSERT_TRUE(door);
    // On comes first and off second, so the second pass also proves that the log can be stopped
    // again once it was running.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        EXPECT_EQ(host.Run(on ? L"logAmplitude true" : L"logAmplitude false"), CommandResult::success);
        // Cleared after the command, so only the two amplitude reads below are counted.
        host.ClearLog();
        door->GetCurAmplitude(0);
        door->GetCurAmplitude(5);
        EXPECT_EQ(host.LogCount("amplitude: "), on ? 2 : 0);
    }
    // Only the words true and false are taken; a number is not read as a switch.
    EXPECT_EQ(host.Run(L"logAmplitude 1"), CommandResult::error_invalid_input);
}

// A name the scene would refuse (here a variable made after the first object) is refused before the
// old object ends, so the old one plays on.
TEST(CmdHandlerSoundEffect, ANameTheSceneWouldRefuseLeavesTheOldObjectPlaying)
{
    MediaHost host;
    ASSERT_TRUE(host.StartEmpty());
    // The first line of each pair makes a looping object, and the second would normally replace it
    // under the same name.
    const std::pair<const wchar_t*, const wchar_t*> lines[] = {
        {L"bgm field theme.ogg repeat", L"bgm field other.ogg"},
        {L"soundEffect door click.wav repeat", L"soundEffect door click.wav"},
    };
    for (const auto& [first, second] : lines) {
        SCOPED_TRACE(Narrow(first));
        ASSERT_EQ(host.RunFetched(first), CommandResult::success);
        // Token 0 is the command and token 1 the object's name, so the test takes the name from
        // the line itself.
        const std::wstring name = ParseHandler::Line2ZavTokens(first)[1];
        const auto old = CObjHelper::getObjWithName(name);
        ASSERT_TRUE(old);
        // A variable with the object's name is what makes a new object of that name unacceptable.
        // The object already running is not affected by it.
        ASSERT_EQ(host.Run(L"temp_globalvar " + name + L" = 1"), CommandResult::success);
        EXPECT_EQ(host.RunFetched(second), CommandResult::failure_error_handled);
        host.Step();
        EXPECT_EQ(old->GetRunState(), NRunState::running);
        // Running is not enough: the old sound must also still be playing, not stopped by an
        // attempt that then failed.
        EXPECT_EQ(MediaHost::State(*old), PlayState::playing);
    }
}

TEST(CmdHandlerMusic, TheFileTokenIsEvaluatedOnce)
{
    MediaHost host;
    ASSERT_TRUE(host.StartEmpty());
    int calls = 0;
    // The function counts its calls through a reference to a local variable, so it may be called
    // only while this test is running.
    CVarParserMgr::GetInstance().RegisterFunctionForTests(
        L"zeTestCountedFile", [&calls](const std::deque<std::shared_ptr<Calc::Token>>&, Calc::VarParser&) {
            ++calls;
            return std::make_shared<Calc::Token>(Calc::Token::StringToken(L"theme.ogg"));
        });
    // Warm the cache, so the counted line runs once; the handler is called directly, since the line
    // runner evaluates a line's expressions once for its own record.
    ASSERT_EQ(host.RunFetched(L"bgm field theme.ogg"), CommandResult::success);
    // Because the file is cached, this one call goes straight to success. A loading result would
    // mean running the line again, and the count would then say nothing about a single pass.
    EXPECT_EQ(NCommands::Execute_bgm(zav::ParseInfo::CreateFromLine(L"bgm {{zeTestCountedFile()}} repeat")),
              CommandResult::success);
    // The file token is looked at both to tell a name from a file and to load the file; its value
    // must be worked out once and reused for both.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(MediaHost::Running(L"vn_sysBGM"));
}

// ---- Synced sounds and sound checkers ----

TEST(CmdHandlerSyncSound, BindsToANamedSoundByAPathFromTheTop)
{
    MediaHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"bgm field long.wav repeat"), CommandResult::success);
    // The path starts at the top data folder, so BGM/ is written out here, while bgm finds its
    // files by the bare name. The quotes around the target are not part of the name.
    EXPECT_EQ(host.RunFetched(L"syncSound layer BGM/tone.wav \"field\""), CommandResult::success);
    const auto layer = MediaHost::Obj<NSyncSound>(L"layer");
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->TargetName(), L"field");
    // The line has no repeat option; a synced sound loops anyway.
    EXPECT_EQ(MediaHost::SourceInt(*layer, AL_LOOPING), AL_TRUE);

    EXPECT_EQ(host.RunFetched(L"syncSound0 quiet BGM/tone.wav field"), CommandResult::success);
    const auto quiet = MediaHost::Obj<NSyncSound>(L"quiet");
    ASSERT_TRUE(quiet);
    EXPECT_EQ(MediaHost::Gain(*quiet), 0.0f);

    // The file x.ogg really exists beside the data folder, so the two path lines are refused for
    // leading out of that folder and not for a missing file, with or without the leading slash.
    ExpectRefusals(host,
                   {
                       {L"syncSound s BGM/tone.wav ghost", CommandResult::failure_error_handled,
                        "could not find proper target: ghost"},
                       {L"syncSound s ../x.ogg field", CommandResult::failure_error_handled, nullptr},
                       {L"syncSound s /../x.ogg field", CommandResult::failure_error_handled, nullptr},
                   },
                   L"s", true);
}

TEST(CmdHandlerSoundChecker, RunsItsLineOnceWhenTheTargetReachesTheTime)
{
    MediaHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"bgm field long.wav repeat"), CommandResult::success);
    const auto field = MediaHost::Obj<NMusic>(L"field");
    ASSERT_TRUE(field);
    host.ClearLog();
    // The rest of the line after the time is the command to run. Its expression gives 2, so the
    // check below also shows that expressions in such a line are worked out.
    ASSERT_EQ(host.Run(L"soundChecker chk field 300 temp_globalvar hits = {{1 + 1}}"), CommandResult::success);
    ASSERT_TRUE(MediaHost::Running(L"chk"));
    float reached = 0.0f;
    // The position is read before the checker is looked up, so the last value kept was read after
    // the step that ended the checker. It must therefore be at least the 300 asked for.
    EXPECT_TRUE(host.StepUntil([&] {
        reached = MediaHost::Player(*field)->GetPlaybackMs();
        return !MediaHost::Running(L"chk");
    }));
    // A few more steps give the checker's line time to run after the checker itself has gone.
    host.Steps(3);
    EXPECT_GE(reached, 300.0f);
    EXPECT_EQ(host.VarText(L"hits"), "2");

    // Ending the target first ends the checker without its line.
    ASSERT_EQ(host.Run(L"soundChecker chk field 100000 temp_globalvar never = 1"), CommandResult::success);
    field->Destroy();
    host.Steps(3);
    EXPECT_FALSE(MediaHost::Running(L"chk"));
    EXPECT_EQ(host.VarText(L"never"), "<missing>");

    ASSERT_EQ(host.RunFetched(L"bgm field long.wav repeat"), CommandResult::success);
    // This checker is made to serve as a wrong target: the name wait exists below, but it is not a
    // sound, and it gets the same message as a name that is unknown.
    ASSERT_EQ(host.Run(L"soundChecker wait field 100000 temp_globalvar never = 1"), CommandResult::success);
    ExpectRefusals(host,
                   {
                       {L"soundChecker chk ghost 10 var x = 1", CommandResult::failure_error_handled,
                        "could not find proper target: ghost"},
                       {L"soundChecker chk wait 10 var x = 1", CommandResult::failure_error_handled,
                        "could not find proper target: wait"},
                       {L"soundChecker chk field abc var x = 1", CommandResult::error_invalid_input, nullptr},
                   },
                   L"chk", false);
}

// ---- Volume, pause and play ----

TEST(CmdHandlerPlayback, VolumeSetsOrFadesEveryNamedObject)
{
    MediaHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"bgm field long.wav repeat"), CommandResult::success);
    const auto field = MediaHost::Obj<NMusic>(L"field");
    ASSERT_TRUE(field);

    // Fades from 100 to 0 over 2000 ms.
    EXPECT_EQ(host.Run(L"volume field 0% 2000 a1"), CommandResult::success);
    // A host step runs with the time measured up to the step before: 2 ms, then 100 ms each.
    host.Steps(11, 100.0);
    // Eleven steps come to 2 + 10 * 100 = 1002 ms, about half of the fade, so the volume is close
    // to 49.9.
    EXPECT_NEAR(MediaHost::Volume(*field), 50.0f, 1.0f);
    host.Steps(11, 100.0);
    // Eleven more steps bring the time to 2102 ms, past the end, and the volume stops at exactly
    // 0.
    EXPECT_EQ(MediaHost::Volume(*field), 0.0f);
    // Fading to silence does not end the music; it can be turned up again, as the rows below do.
    EXPECT_EQ(field->GetRunState(), NRunState::running);

    struct Case {
        const wchar_t* line;
        CommandResult result;
        float volume;
    };
    // Each row starts from the volume the row before it left. volume2 adds to the current value,
    // so 100 - 20 = 80. A number without a percent sign is invalid, and a pattern that matches
    // nothing succeeds without changing anything.
    const Case cases[] = {
        {L"volume field 50%", CommandResult::success, 50.0f},
        {L"volume field 100%", CommandResult::success, 100.0f},
        {L"volume2 field -20%", CommandResult::success, 80.0f},
        {L"volume field 50", CommandResult::error_invalid_input, 80.0f},
        {L"volume nothing.* 30%", CommandResult::success, 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.line));
        EXPECT_EQ(host.Run(c.line), c.result);
        host.Step();
        EXPECT_EQ(MediaHost::Volume(*field), c.volume);
    }

    ASSERT_EQ(host.RunFetched(L"soundEffect s1 click.wav repeat"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"soundEffect s2 click.wav repeat"), CommandResult::success);
    // The name is a pattern here, so one line reaches both s1 and s2. Without a time the change is
    // immediate, and no step is needed before the check.
    EXPECT_EQ(host.Run(L"volume s.* 30%"), CommandResult::success);
    for (const wchar_t* name : {L"s1", L"s2"})
        EXPECT_EQ(MediaHost::Volume(*MediaHost::Obj(name)), 30.0f);

    // A synced sound plays at its target's gain times its own volume.
    ASSERT_EQ(host.RunFetched(L"syncSound layer BGM/tone.wav field"), CommandResult::success);
    EXPECT_EQ(host.Run(L"volume layer 50%"), CommandResult::success);
    host.Step();
    // The music is at 80, a gain of 0.8. The layer's own 50% of that gives 0.8 * 0.5 = 0.4.
    EXPECT_NEAR(MediaHost::Gain(*field), 0.8f, 1e-6f);
    EXPECT_NEAR(MediaHost::Gain(*MediaHost::Obj(L"layer")), 0.4f, 1e-6f);
}

TEST(CmdHandlerPlayback, ADottedVolumeHoldsTheScriptUntilTheFadeEnds)
{
    MediaHost host;
    // The dot before volume makes the script wait for the fade, so the variable on the third line
    // appears only once the 1000 ms have passed.
    ASSERT_TRUE(host.Start("bgm field long.wav repeat\n.volume field 0% 1000\nvar after = 1\n"));
    ASSERT_TRUE(host.StepUntil([] { return MediaHost::Running(L"field"); }));
    // Nine steps stay short of the 1000 ms, so the script must still be waiting; the three further
    // steps below carry it past the end.
    host.Steps(9, 100.0);
    EXPECT_EQ(host.VarText(L"after"), "<missing>");
    host.Steps(3, 100.0);
    EXPECT_NE(host.VarText(L"after"), "<missing>");
    EXPECT_EQ(MediaHost::Volume(*MediaHost::Obj(L"field")), 0.0f);
}

TEST(CmdHandlerPlayback, PauseAndPlayHoldAndResumeTheSoundAndItsTweens)
{
    MediaHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"bgm field long.wav repeat"), CommandResult::success);
    const auto field = MediaHost::Obj<NMusic>(L"field");
    ASSERT_TRUE(field);
    ASSERT_EQ(host.Run(L"volume field 0% 2000"), CommandResult::success);
    // Part of the fade has to be done before the pause, so that a fade that is held can be told
    // from one that was reset or finished.
    host.Steps(5, 100.0);
    const float faded = MediaHost::Volume(*field);

    EXPECT_EQ(host.Run(L"pause field"), CommandResult::success);
    EXPECT_EQ(MediaHost::State(*field), PlayState::paused);
    EXPECT_EQ(MediaHost::SourceInt(*field, AL_SOURCE_STATE), AL_PAUSED);
    const float paused_at = MediaHost::Player(*field)->GetPlaybackMs();
    host.Steps(5, 100.0);
    // Both the fade and the sound are held: time passes in the host, but neither the volume nor
    // the position moves.
    EXPECT_EQ(MediaHost::Volume(*field), faded);
    EXPECT_EQ(MediaHost::Player(*field)->GetPlaybackMs(), paused_at);

    EXPECT_EQ(host.Run(L"play field"), CommandResult::success);
    EXPECT_EQ(MediaHost::State(*field), PlayState::playing);
    EXPECT_EQ(MediaHost::SourceInt(*field, AL_SOURCE_STATE), AL_PLAYING);
    host.Steps(5, 100.0);
    // The fade goes on from where it was held. The position is waited for separately because the
    // sound plays in real time.
    EXPECT_LT(MediaHost::Volume(*field), faded);
    EXPECT_TRUE(WaitFor([&] { return MediaHost::Player(*field)->GetPlaybackMs() > paused_at; }));

    // Objects without a play state are passed over.
    ASSERT_EQ(host.Run(L"soundChecker chk field 100000 temp_globalvar never = 1"), CommandResult::success);
    EXPECT_EQ(host.Run(L"pause chk"), CommandResult::success);
    EXPECT_EQ(host.Run(L"play chk"), CommandResult::success);
    EXPECT_TRUE(MediaHost::Running(L"chk"));
}

// In the editor each line keeps its own record, so the history shows what play and pause wrote, and
// going back to a line before the pause plays again.
TEST(CmdHandlerPlayback, PlayAddsNoEntryForAPlayingObjectAndARevertUndoesAPause)
{
    MediaHost host(false);
    ASSERT_TRUE(host.StartEmpty());
    Parser& main = *host.Main();
    // The test moves the script's line number by hand, since entries in an object's history are
    // kept by line and no script is being read here.
    main.readlineno = 1;
    ASSERT_EQ(host.RunFetched(L"bgm field long.wav repeat"), CommandResult::success);
    const auto field = MediaHost::Obj<NMusic>(L"field");
    ASSERT_TRUE(field);
    const int32_t created = field->GetStateCurLine();

    main.readlineno = 3;
    EXPECT_EQ(host.Run(L"play field"), CommandResult::success);
    EXPECT_EQ(field->GetStateCurLine(), created);

    main.readlineno = 5;
    EXPECT_EQ(host.Run(L"pause field"), CommandResult::success);
    EXPECT_EQ(field->GetStateCurLine(), 5);
    host.Step();
    EXPECT_EQ(MediaHost::SourceInt(*field, AL_SOURCE_STATE), AL_PAUSED);

    main.readlineno = 4;
    host.Step();
    EXPECT_EQ(MediaHost::State(*field), PlayState::playing);
    // The state and the real source must agree: going back has to start the paused source again as
    // well as change the stored value.
    EXPECT_EQ(MediaHost::SourceInt(*field, AL_SOURCE_STATE), AL_PLAYING);
}

}  // namespace
}  // namespace zav
