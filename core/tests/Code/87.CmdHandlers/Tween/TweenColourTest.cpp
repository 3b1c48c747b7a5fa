// The colour commands through command lines in the script host: fades of pictures, sounds, the
// backlog and rule images, alpha, rgb and hsl with their relative forms, and blend modes.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/RenderMgr/BlendMode.h"
#include "Code/90.Utility/Check.h"
#include "Support/CommandResultRecorder.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/LogCapture.h"
#include "TweenLookHost.h"

namespace zav {
namespace {

using Testing::TweenLookHost;

// Runs colour, fade and blend command lines against a script host and checks the result on the
// objects themselves: the stored colour, volume or blend mode, the tweens queued and the run
// state. A test first creates its objects, then runs the line, reads what it set at once, and
// steps the clock where a tween has to progress. Case tables carry the parsing rules, either with
// one host for all rows or with a fresh host where leftover tweens would blur the result. The
// helper here narrows wide text character by character, which is enough for the ASCII command
// lines shown in traces.
std::string ColourNarrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Compares channel by channel, so a failure names the channel that is off. The default tolerance
// of half a step accepts float noise but not a whole colour step.
void ColourExpectNear(const CoreMath::Colour& actual, const CoreMath::Colour& expected, float tolerance = 0.5f)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Covers both ends of a fade: fadein queues a tween on each listed object, while fadeout also
// marks its object as ending at once and lets it run until the tween is done.
TEST(TweenColour, FadeInPushesOneAlphaTweenPerObjectAndFadeOutEndsWhatItFades)
{
    TweenLookHost host;
    ASSERT_TRUE(host.StartEmpty());
    for (const wchar_t* line : {L"empty a 0 0 0", L"empty b 0 0 0", L"empty c 0 0 0", L"alpha a, b, c 0"})
        ASSERT_EQ(host.Run(line), CommandResult::success);
    // Holding the pointer keeps the object readable after the fadeout has removed it from play,
    // when a lookup by name could no longer return it.
    const auto a = TweenLookHost::Obj(L"a");

    ASSERT_EQ(host.Run(L"fadein a, b, c 500 a1"), CommandResult::success);
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        SCOPED_TRACE(ColourNarrow(name));
        NObj& obj = *TweenLookHost::Obj(name);
        EXPECT_EQ(TweenLookHost::CountTweens(obj, TweenType::Colour), 1);
        // Together with the count above, this rules out a second tween of some other type on the
        // same object.
        EXPECT_EQ(TweenLookHost::Ctrl(obj).Tweens().size(), 1u);
    }
    // Half of a linear 500 ms fade from 0 to 255 gives about 128. The tolerance of 3 covers the
    // step size: one 10 ms step moves alpha by about 5.
    host.StepUntilRun(*a, TweenType::Colour, 250);
    EXPECT_NEAR(TweenLookHost::Colour(*a).a, 128.0f, 3.0f);
    // The tween lasts 500 ms, so it cannot reach 1000. The wait ends when the tween is gone, which
    // is how the tests here say "until finished".
    host.StepUntilRun(*a, TweenType::Colour, 1000);
    EXPECT_FLOAT_EQ(TweenLookHost::Colour(*a).a, 255.0f);

    ASSERT_EQ(host.Run(L"fadeout a 500 a1"), CommandResult::success);
    EXPECT_TRUE(a->IsTerminatedOrEnding());
    // A fading object is not found again.
    ASSERT_EQ(host.Run(L"fadeout a 100"), CommandResult::success);
    // The second fadeout asked for 100 ms. The duration is still 500, so it neither replaced nor
    // shortened the running tween.
    EXPECT_EQ(TweenLookHost::Tween(*a, TweenType::Colour)->duration.time, 500.0);
    host.StepUntilRun(*a, TweenType::Colour, 250);
    EXPECT_NEAR(TweenLookHost::Colour(*a).a, 128.0f, 3.0f);
    EXPECT_EQ(a->GetRunState(), NRunState::running);
    host.StepUntilRun(*a, TweenType::Colour, 1000);
    // The end of the tween and the end of the object are separate events, so one more frame passes
    // before the run state is read.
    host.Step();
    EXPECT_NE(a->GetRunState(), NRunState::running);
    EXPECT_EQ(TweenLookHost::Obj(L"b")->GetRunState(), NRunState::running);
}

// Without a colour or a volume there is nothing to fade, so the object ends immediately instead of
// waiting 500 ms. A sound takes the same command as a volume tween.
TEST(TweenColour, FadeOutEndsABareObjectAtOnceAndFadesASoundWithIt)
{
    TweenLookHost host;
    ASSERT_TRUE(host.StartEmpty());
    const auto bare = host.AddLookObj<Testing::sLookBareObj>(L"bare");
    const auto sound = host.AddLookObj<Testing::sLookSoundObj>(L"snd");

    ASSERT_EQ(host.Run(L"fadeout bare 500"), CommandResult::success);
    EXPECT_TRUE(TweenLookHost::Ended(*bare));
    EXPECT_TRUE(TweenLookHost::Ctrl(*bare).Tweens().empty());

    ASSERT_EQ(host.Run(L"fadeout snd 500 a1"), CommandResult::success);
    ASSERT_EQ(TweenLookHost::CountTweens(*sound, TweenType::Volume), 1);
    EXPECT_EQ(TweenLookHost::CountTweens(*sound, TweenType::Colour), 0);
    // The volume starts at 100, so half of the linear 500 ms fade leaves about 50, and the object
    // has to keep running meanwhile or the sound would be cut off.
    host.StepUntilRun(*sound, TweenType::Volume, 250);
    EXPECT_NEAR(TweenLookHost::Volume(*sound), 50.0f, 2.0f);
    EXPECT_EQ(sound->GetRunState(), NRunState::running);
    host.StepUntilRun(*sound, TweenType::Volume, 1000);
    EXPECT_FLOAT_EQ(TweenLookHost::Volume(*sound), 0.0f);
    host.Step();
    EXPECT_NE(sound->GetRunState(), NRunState::running);
}

// The script lets x and y fade for 1000 ms and then fades everything twice, without and with the
// leading dot. The dot makes the command count objects that are already ending, so it holds the
// script until they are gone.
TEST(TweenColour, ASynchronousFadeOutOfAllWaitsUntilEndingObjectsAreGone)
{
    TweenLookHost host;
    ASSERT_TRUE(host.Start("empty x 0 0 0\nempty y 0 0 0\nfadeout x, y 1000\nfadeout all\n"
                           ".fadeout all\nvar after = 1\n"));
    Testing::CommandResultRecorder recorder;
    // Recording starts after the script is loaded but before the first step runs it, so the very
    // first fadeout is caught too.
    recorder.Record(CCommandMgr::GetInstance().Commands().fadeout, NCommands::Execute_fadeout);

    // Without '.' nothing is found: every object is already ending.
    ASSERT_TRUE(host.StepUntil([&] { return recorder.results.size() >= 3; }));
    EXPECT_EQ(recorder.results, (std::vector<CommandResult>{CommandResult::success, CommandResult::success,
                                                            CommandResult::rerun_next_frame}));
    // The variable is set by the line after the waiting command. Its absence shows that the script
    // is held there.
    EXPECT_EQ(host.VarText(L"after"), "<missing>");
    ASSERT_TRUE(host.StepUntil([&] { return host.VarText(L"after") != "<missing>"; }));
    // The three earlier results are followed by one final success, which comes when the last
    // ending object has gone and lets the script move on.
    ASSERT_EQ(recorder.results.size(), 4u);
    EXPECT_EQ(recorder.results.back(), CommandResult::success);
    EXPECT_TRUE(TweenLookHost::RootChildren().empty());
}

TEST(TweenColour, FadesOfTheBacklogShowAndDismissItAlone)
{
    TweenLookHost host;
    ASSERT_TRUE(host.StartEmpty());
    // The headless host has no backlog of its own.
    CoreHelper::Entities().pBacklog = std::make_shared<NBacklog>();
    ASSERT_EQ(host.Run(L"empty e 0 0 0"), CommandResult::success);
    // Starts out as showing, so that the false read after the fadeout is a real change.
    host.Sys().backlog_showing.setCurVal(true);

    host.ClearLog();
    EXPECT_EQ(host.Run(L"fadein backlog 500"), CommandResult::success);
    EXPECT_EQ(host.LogCount("display backlog"), 1) << host.Log();
    // This error is expected: the backlog was only constructed, never initialised, and showing it
    // tries to scroll it.
    EXPECT_EQ(host.LogCount("(error) attempting to scroll backlog when not initialised"), 1) << host.Log();

    EXPECT_EQ(host.Run(L"fadeout backlog 500"), CommandResult::success);
    EXPECT_EQ(host.LogCount("dismiss backlog"), 1) << host.Log();
    EXPECT_FALSE(host.Sys().backlog_showing.getCurVal());
    const auto e = TweenLookHost::Obj(L"e");
    // The name backlog addresses the backlog itself, so an ordinary object in the same scene gets
    // no tween and keeps running.
    EXPECT_TRUE(TweenLookHost::Ctrl(*e).Tweens().empty());
    EXPECT_EQ(e->GetRunState(), NRunState::running);
}

TEST(TweenColour, ARuleImageWaitsForItsFileAndThenFadesThroughIt)
{
    // The fade's program needs a context and the shader manager.
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    TweenLookHost host;
    host.WriteImage("rule.png", 100, 50, {128, 128, 128, 255});
    ASSERT_TRUE(host.StartEmpty());
    // Built after the host has started, because the viewport size is read from the core variables
    // at this point.
    const Testing::HostRenderers renderers(CoreHelper::CoreVars().viewport_size);
    ASSERT_TRUE(renderers.valid());
    ASSERT_EQ(host.RunFetched(L"cg s img.png 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"alpha s 0"), CommandResult::success);
    const auto s = TweenLookHost::Obj(L"s");
    // Looks the component up on each call, so no reference is kept across commands that swap the
    // shader.
    const auto shaders = [&s] { return &s->GetAbstractState().GetComponent<CShaderCtrl>(); };

    host.ClearLog();
    // The first attempt only requests the file. The line has to be run again once it is loaded,
    // and the single colour tween counted below shows that the waiting attempt queued none.
    EXPECT_EQ(host.Run(L"fadein s 500 rule.png"), CommandResult::async_resource_loading);
    EXPECT_EQ(host.RunFetched(L"fadein s 500 rule.png"), CommandResult::success);
    EXPECT_TRUE(shaders()->HasShaderNamed(L"vn_fadein_alpha")) << host.Log();
    EXPECT_EQ(TweenLookHost::CountTweens(*s, TweenType::Colour), 1);

    // With a method token the rule image stands one further.
    EXPECT_EQ(host.Run(L"fadeout s 500 a1 rule.png"), CommandResult::success);
    EXPECT_TRUE(shaders()->HasShaderNamed(L"vn_fadeout_alpha"));
    EXPECT_FALSE(shaders()->HasShaderNamed(L"vn_fadein_alpha"));
    EXPECT_TRUE(host.StepWhile([&] { return !s->IsTerminatedOrEnding(); }));
    EXPECT_TRUE(Testing::ErrorLines(host.Log()).empty()) << host.Log();

    // A rule that comes to nothing fades by alpha.
    ASSERT_EQ(host.RunFetched(L"cg t img.png 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"alpha t 0"), CommandResult::success);
    EXPECT_EQ(host.Run(L"fadein t 500 a1 \"\""), CommandResult::success);
    EXPECT_EQ(TweenLookHost::CountTweens(*TweenLookHost::Obj(L"t"), TweenType::Colour), 1);
}

TEST(TweenColour, ColourLinesChangeTheChannelsTheyName)
{
    struct Case {
        const wchar_t* line;
        CoreMath::Colour start;
        CoreMath::Colour expected;
    };
    // Absolute forms replace and forms ending in 2 add: 255 - 100 gives alpha 155, and red turned
    // by 180 degrees of hue gives cyan. The rgb rows keep alpha at 200, even when the hex colour
    // brings its own last pair of digits. A value that is no number leaves the colour as it was.
    const Case cases[] = {
        {L"alpha2 {} -100", {10, 20, 30, 255}, {10, 20, 30, 155}},
        {L"alpha {} 127.9", {10, 20, 30, 255}, {10, 20, 30, 127}},
        {L"rgb {} #FF000080", {10, 20, 30, 200}, {255, 0, 0, 200}},
        {L"rgb {} 0 255 0", {10, 20, 30, 200}, {0, 255, 0, 200}},
        {L"rgb2 {} 10 10 10", {10, 20, 30, 200}, {20, 30, 40, 200}},
        {L"hsl {} 120 100 50", {255, 0, 0, 200}, {0, 255, 0, 200}},
        {L"hsl2 {} 180 0 0", {255, 0, 0, 200}, {0, 255, 255, 200}},
        {L"alpha {} x", {10, 20, 30, 255}, {10, 20, 30, 255}},
    };
    TweenLookHost host;
    ASSERT_TRUE(host.StartEmpty());
    int index = 0;
    for (const Case& row : cases) {
        const std::wstring name = L"e" + std::to_wstring(index++);
        std::wstring line = row.line;
        // Each row needs exactly one placeholder: without it, find returns npos and replace
        // throws.
        line.replace(line.find(L"{}"), 2, name);
        SCOPED_TRACE(ColourNarrow(line));
        ASSERT_EQ(host.Run(L"empty " + name + L" 0 0 0"), CommandResult::success);
        NObj& obj = *TweenLookHost::Obj(name.c_str());
        obj.GetAbstractState().GetComponent<CColour>().SetRaw(row.start);

        // Only the row with the value x matches, since the generated names start with e.
        const bool valid = line.find(L" x") == std::wstring::npos;
        EXPECT_EQ(host.Run(line), valid ? CommandResult::success : CommandResult::error_invalid_input);
        ColourExpectNear(TweenLookHost::Colour(obj), row.expected, 1.0f);
    }
}

TEST(TweenColour, ColourLinesReadTheirDurationAndMethodWhereTheirValuesEnd)
{
    struct Case {
        const wchar_t* line;
        TweenType type;
        double ms;
        TweenMethod method;
    };
    // The duration follows the last colour value, so its position depends on the form: after one
    // token for alpha or a hex colour, after three for separate channels. In "rgb e 255 0 0 500"
    // the 500 is therefore the time, and the missing method falls back to OutQuad.
    const Case cases[] = {
        {L"alpha e 0 200 a1", TweenType::Colour, 200, TweenMethod::Linear},
        {L"rgb e 255 0 0 500", TweenType::Colour, 500, TweenMethod::OutQuad},
        {L"rgb e 255 0 0 700 a5", TweenType::Colour, 700, TweenMethod::InExpo},
        {L"rgb e #00FF00 300 a1", TweenType::Colour, 300, TweenMethod::Linear},
        {L"hsl e 10 20 30 400 a5", TweenType::HSL, 400, TweenMethod::InExpo},
        {L"fadeout e 600 a2", TweenType::Colour, 600, TweenMethod::InQuad},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(ColourNarrow(row.line));
        // A new host for each row, so the tween found by type can only come from that row's line.
        TweenLookHost host;
        ASSERT_TRUE(host.StartEmpty());
        ASSERT_EQ(host.Run(L"empty e 0 0 0"), CommandResult::success);
        NObj& e = *TweenLookHost::Obj(L"e");
        e.GetAbstractState().GetComponent<CColour>().SetRaw({100, 100, 100, 100});

        ASSERT_EQ(host.Run(row.line), CommandResult::success);
        const std::optional<TweenInfo> tween = TweenLookHost::Tween(e, row.type);
        ASSERT_TRUE(tween);
        EXPECT_EQ(tween->duration.time, row.ms);
        EXPECT_EQ(tween->method, row.method);
    }
}

TEST(TweenColour, ColourLinesLeaveObjectsWithoutAColourAlone)
{
    TweenLookHost host;
    ASSERT_TRUE(host.StartEmpty());
    const auto sound = host.AddLookObj<Testing::sLookSoundObj>(L"snd");
    // Taken before the commands, so the comparison at the end shows that objects without a colour
    // are skipped without tripping an internal check.
    const long checksBefore = FailedCheckCounts::Total();

    EXPECT_EQ(host.Run(L"alpha snd 0 500"), CommandResult::success);
    EXPECT_EQ(host.Run(L"rgb snd 0 0 0 500"), CommandResult::success);
    EXPECT_TRUE(TweenLookHost::Ctrl(*sound).Tweens().empty());
    EXPECT_FLOAT_EQ(TweenLookHost::Volume(*sound), 100.0f);
    // Every object, system objects included.
    EXPECT_EQ(host.Run(L"alpha all 0"), CommandResult::success);
    EXPECT_EQ(FailedCheckCounts::Total(), checksBefore);
}

TEST(TweenColour, BlendModeStoresPresetsAndFactorWords)
{
    using namespace NBlendGL;
    struct Case {
        const wchar_t* words;
        BlendMode expected;
    };
    // A preset name wins over any words after it. Otherwise two factors and an optional equation
    // set the colour part, and the alpha part copies it unless both of its own factors follow, so
    // a lone trailing One changes nothing. One unknown word gives the alpha preset; unknown words
    // in factor positions become ZERO, and an unknown equation becomes FUNC_ADD.
    const Case cases[] = {
        {L"SrcAlpha One", {SRC_ALPHA, ONE, FUNC_ADD, SRC_ALPHA, ONE, FUNC_ADD}},
        {L"BlendAdd One Zero", *FindBlendPreset(L"BlendAdd")},
        {L"BlendMultiply", *FindBlendPreset(L"BlendMultiply")},
        {L"Foo", BlendMode::BlendAlpha()},
        {L"Foo Bar", {ZERO, ZERO, FUNC_ADD, ZERO, ZERO, FUNC_ADD}},
        {L"DstColor OneMinusDstColor Subtract One", {DST_COLOR, 0x307, 0x800A, DST_COLOR, 0x307, 0x800A}},
        {L"One Zero ReverseSubtract DstAlpha OneMinusDstAlpha Foo",
         {ONE, ZERO, 0x800B, 0x304, 0x305, FUNC_ADD}},
        {L"SrcColor OneMinusSrcColor add allScreenSpaces", {0x300, 0x301, FUNC_ADD, 0x300, 0x301, FUNC_ADD}},
    };
    TweenLookHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.Run(L"empty e 0 0 0"), CommandResult::success);
    NObj& e = *TweenLookHost::Obj(L"e");
    for (const Case& row : cases) {
        const std::wstring line = std::wstring(L"blendMode e ") + row.words;
        SCOPED_TRACE(ColourNarrow(line));
        ASSERT_EQ(host.Run(line), CommandResult::success);
        EXPECT_EQ(e.GetAbstractState().GetComponent<CRenderable>().blendMode, row.expected);
    }

    ASSERT_EQ(host.Run(L"empty f 0 0 0"), CommandResult::success);
    // The comma joins e and f into one list of names, which leaves no word for the mode.
    EXPECT_EQ(host.Run(L"blendMode e, f"), CommandResult::error_invalid_input);
}

TEST(TweenColour, ABlendModeBelongsToItsLine)
{
    TweenLookHost host(Testing::ScriptHost::Options::ForEditor());
    ASSERT_TRUE(host.StartEmpty());
    // The line number is set by hand before each command, since a stored value is filed under the
    // line that set it.
    host.Main()->readlineno = 1;
    ASSERT_EQ(host.Run(L"empty e 0 0 0"), CommandResult::success);
    host.Main()->readlineno = 3;
    ASSERT_EQ(host.Run(L"blendMode e BlendAdd"), CommandResult::success);
    host.Main()->readlineno = 10;
    ASSERT_EQ(host.Run(L"blendMode e BlendNone"), CommandResult::success);
    const auto e = TweenLookHost::Obj(L"e");
    EXPECT_EQ(e->GetAbstractState().GetComponent<CRenderable>().blendMode, BlendMode::BlendNone());

    host.Main()->readlineno = 5;
    e->Update(0);
    EXPECT_EQ(e->GetAbstractState().GetComponent<CRenderable>().blendMode, *FindBlendPreset(L"BlendAdd"));
}

}  // namespace
}  // namespace zav
