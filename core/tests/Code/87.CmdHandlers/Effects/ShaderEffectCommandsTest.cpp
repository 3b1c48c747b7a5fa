// The user shader commands through script lines, drawn on a GL context: what a game's own fragment
// shaders do to the pixels, their time and variables, the failures of bad files, how a '.' line
// waits, and the automatic layer-range effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/NShader_UserCustom.h"
#include "EffectsHost.h"
#include "UserShaderFiles.h"

namespace zav {
namespace {

using Testing::EffectsHost;
using Testing::ExpectRgba;
namespace Shaders = Testing::UserShaders;

// Looks the object up by name on each call. The reference points into the object's state, so it
// should not be kept past the object.
CShaderCtrl& EffectsOf(const wchar_t* name)
{
    return EffectsHost::Obj(name)->GetAbstractState().GetComponent<CShaderCtrl>();
}

// Gives null both when no effect is active and when the first one is not a user shader. The raw
// pointer keeps nothing alive, so it is good only while the effect exists.
NShader_UserCustom* FirstUserEffect(const wchar_t* name)
{
    const std::vector<NShader*> active = EffectsOf(name).GetActiveShaders();
    return active.empty() ? nullptr : dynamic_cast<NShader_UserCustom*>(active.front());
}

// A game with a 32 x 32 opaque red picture and every test shader.
void WriteGame(EffectsHost& host)
{
    host.WriteImage("red.png", 32, 32, {255, 0, 0, 255});
    host.WriteShader("pass.frag", Shaders::kPass);
    host.WriteShader("var.frag", Shaders::kVar);
    host.WriteShader("time.frag", Shaders::kTime);
    host.WriteShader("green.frag", Shaders::kGreen);
    host.WriteShader("broken.frag", Shaders::kBroken);
    host.WriteShader("noversion.frag", Shaders::kNoVersion);
    // The length is passed because the bytes contain zeros, and a string built without it would
    // end at the first one.
    host.WriteShader("binary.frag", std::string("\x7f\x45\x4c\x46\x00\x01\xfe\xff\x80\x00garbage", 18));
    host.WriteShader("vec4var.frag", Shaders::kVec4Var);
    // Forty macros, each twice the one before: a driver's compiler never returns from it.
    std::string macros = "#version 300 es\nprecision mediump float;\nout vec4 FragColor;\n#define A0 1.0\n";
    // A1 is (A0+A0), A2 is (A1+A1) and so on, so A40 stands for 2 to the power of 40 copies of
    // 1.0. The limit of 1000000 tokens is already passed at A20, with 1048576 copies.
    for (int i = 1; i <= 40; ++i)
        macros += "#define A" + std::to_string(i) + " (A" + std::to_string(i - 1) + "+A" + std::to_string(i - 1) + ")\n";
    host.WriteShader("macros.frag", macros + "void main() { FragColor = vec4(A40); }\n");
    // A sum of 40,000 terms: the software driver's compiler runs out of stack on it.
    std::string sum = "#version 300 es\nprecision mediump float;\nin vec4 v_colour;\nout vec4 FragColor;\n"
                      "void main() { FragColor = vec4(0.0";
    // Each term adds at least a plus sign and a name, so the expression is far over the limit of
    // 8192 tokens.
    for (int i = 0; i < 40000; ++i)
        sum += "+v_colour.x";
    host.WriteShader("sum.frag", sum + "); }\n");
    host.WriteShader("calls.frag", Shaders::DoublingCalls(24));
    // Seven statements of 1,000 chained ?: froze the window for half a minute.
    std::string chains = "#version 300 es\nprecision mediump float;\nin mediump vec4 v_colour;\nout vec4 FragColor;\n"
                         "void main() {\n float t = 0.0;\n";
    // Each statement nests its conditions in the last branch of the one before, as in x > 0.5 ?
    // 0.0 : x > 1.5 ? 1.0 : and so on. One statement alone has 1000 of them, against a limit of
    // 200.
    for (int s = 0; s < 7; ++s) {
        chains += " t += ";
        for (int i = 0; i < 1000; ++i)
            chains += "v_colour.x > " + std::to_string(i) + ".5 ? " + std::to_string(i) + ".0 : ";
        chains += "0.0;\n";
    }
    host.WriteShader("chains.frag", chains + " FragColor = vec4(t);\n}\n");
}

// Follows one sprite through replaced, added, timed and removed effects. Each section starts from
// what the previous one left on the sprite.
TEST(ShaderEffectCommands, AUserShaderDrawsItsVariablesTimeAndChainedEffects)
{
    EffectsHost host;
    WriteGame(host);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);
    host.Draw();
    // The pixel without an effect is kept, so that the pass-through shader is compared with what
    // was really drawn.
    const glm::ivec4 direct = host.Pixel(16, 16);
    ExpectRgba(direct, {255, 0, 0, 255});

    // The pass-through file leaves the picture as drawn directly.
    ASSERT_EQ(host.RunFetched(L"shaderEffect s pass.frag"), CommandResult::success);
    host.Draw();
    ExpectRgba(host.Pixel(16, 16), direct);

    // The numbers after the file are the duration and then the variables: duration 0, first
    // variable 0.5. Half of 255 is 127.5, which shows as about 128.
    ASSERT_EQ(host.RunFetched(L"shaderEffect s var.frag 0 0.5"), CommandResult::success);
    // One active effect, although pass.frag was set before: shaderEffect replaces what is there,
    // and shaderEffectAdd below appends to it.
    ASSERT_EQ(EffectsOf(L"s").GetActiveShaders().size(), 1u);
    host.Draw();
    host.SaveFrame("user_shader_var", 0, 0, 32, 32);
    ExpectRgba(host.Pixel(16, 16), {128, 0, 0, 255});

    // Added effects apply after the ones before: green keeps var.frag's red.
    ASSERT_EQ(host.RunFetched(L"shaderEffectAdd s green.frag"), CommandResult::success);
    host.Draw();
    ExpectRgba(host.Pixel(16, 16), {128, 255, 0, 255});

    // The fraction of the duration, held at 1 after it, while the milliseconds grow.
    ASSERT_EQ(host.RunFetched(L"shaderEffect s time.frag 1000"), CommandResult::success);
    NShader_UserCustom* effect = FirstUserEffect(L"s");
    ASSERT_NE(effect, nullptr);
    // The first step counts 1 ms and the next fifty 10 ms each, 501 in all. As a fraction of 1000
    // that is 0.501, or about 128 in the red channel.
    host.Steps(1, 1.0);
    host.Steps(50, 10.0);
    ASSERT_NEAR(effect->GetPassedMs(), 501.0, 0.01);
    host.Draw();
    ExpectRgba(host.Pixel(16, 16), {128, 0, 0, 255});
    // Another 1000 ms takes the time to 1501. The fraction stops at 1 and gives full red, but the
    // passed milliseconds are not capped.
    host.Steps(100, 10.0);
    host.Draw();
    ExpectRgba(host.Pixel(16, 16), {255, 0, 0, 255});
    EXPECT_NEAR(effect->GetPassedMs(), 1501.0, 0.01);

    ASSERT_EQ(host.Run(L"shaderEffect s none"), CommandResult::success);
    EXPECT_TRUE(EffectsOf(L"s").GetActiveShaders().empty());
}

// Guards against a message written on each update or each frame of a running effect.
TEST(ShaderEffectCommands, APlayingShaderSceneDoesNotGrowTheLog)
{
    EffectsHost host;
    WriteGame(host);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"shaderEffect s time.frag 1000"), CommandResult::success);
    host.Draw();
    // Emptied after the first drawn frame, so that messages from loading and first use are not
    // counted.
    host.ClearLog();
    // 300 updates of 16 ms make 4800 ms, so the effect also passes its end at 1000 ms within the
    // loop.
    for (int update = 0; update != 300; ++update) {
        host.Steps(1, 16.0);
        // Drawing costs the most time under the sanitizers: every tenth update is drawn.
        if (update % 10 == 0)
            host.Draw();
    }
    const std::string log = host.Log();
    // The few lines allowed leave room for single events. One line per update would give 300, and
    // one per drawn frame 30.
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

TEST(ShaderEffectCommands, ABadShaderFileCostsOneErrorAndLeavesThePicture)
{
    EffectsHost host;
    WriteGame(host);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);

    // The path is the one the log shows, and the last field is the text that must follow it
    // directly in the error.
    struct Case {
        const wchar_t* file;
        const char* path;
        const char* failed;
    };
    // The first three files fail in the compiler. The other four must be refused by the engine's
    // own limits before they get there, since compiling them could hang or crash the program.
    const Case cases[] = {
        {L"broken.frag", "/shaders/broken.frag", "failed to compile: "},
        {L"noversion.frag", "/shaders/noversion.frag", "failed to compile: "},
        {L"binary.frag", "/shaders/binary.frag", "failed to compile: "},
        {L"macros.frag", "/shaders/macros.frag", "refused: its macros expand past 1000000 tokens"},
        {L"sum.frag", "/shaders/sum.frag", "refused: an expression holds more than 8192 tokens"},
        {L"calls.frag", "/shaders/calls.frag", "refused: the calls of function 'f11' inline more than 28000 tokens"},
        {L"chains.frag", "/shaders/chains.frag",
         "refused: an expression holds more than 200 conditional operators (?:, && and ||)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host.ClearLog();
        // A file that loads but cannot be used still lets the line succeed, so a script goes on.
        // The failure shows only in the log and in the missing effect.
        EXPECT_EQ(host.RunFetched(std::wstring(L"shaderEffect s ") + c.file), CommandResult::success);
        const std::string log = host.Log();
        const std::vector<std::string> errors = Testing::ErrorLines(log);
        ASSERT_EQ(errors.size(), 1u) << log;
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix.
        EXPECT_EQ(errors[0].rfind(std::string("user shader '") + c.path + "' " + c.failed, 0), 0u)
            << errors[0];
        // The longest path here, /shaders/noversion.frag, has 23 characters. A compile error
        // longer than the fixed text plus 24 must therefore carry some compiler message as well.
        EXPECT_GT(errors[0].size(), std::string("user shader '' failed to compile: ").size() + 24) << "no message";
        EXPECT_TRUE(EffectsOf(L"s").GetActiveShaders().empty());
        // Without an active effect the sprite is drawn as before, so a bad file never makes the
        // picture disappear.
        host.Draw();
        ExpectRgba(host.Pixel(16, 16), {255, 0, 0, 255});
    }

    // A uniform of another type than the engine's is named once and never set.
    host.ClearLog();
    EXPECT_EQ(host.RunFetched(L"shaderEffect s vec4var.frag 0 0.5"), CommandResult::success);
    EXPECT_EQ(host.LogCount("(warning) "), 1) << host.Log();
    EXPECT_EQ(host.LogCount("uniform 'var0' is not declared as float"), 1) << host.Log();
    // Several updates and frames, because an attempt to set the mismatched variable would come
    // back with each draw and not only when the effect is made.
    for (int i = 0; i != 10; ++i) {
        host.Step();
        host.Draw();
    }
    EXPECT_TRUE(Testing::ErrorLines(host.Log()).empty()) << host.Log();
    ExpectRgba(host.Pixel(16, 16), {255, 0, 0, 255});

    // A file that does not exist fails the line itself, unlike one that exists but does not
    // compile.
    EXPECT_EQ(host.RunFetched(L"shaderEffect s missing.frag"), CommandResult::failure_error_handled);
}

TEST(ShaderEffectCommands, ATimeInMillisecondsOfLessThanHighPrecisionIsNamedInOneWarning)
{
    EffectsHost host;
    host.WriteImage("red.png", 32, 32, {255, 0, 0, 255});
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);
    // The first argument of TimeMs is the file's default precision, the second the declaration.
    // The rows cover a precision that is inherited, one that is written out, and a declaration
    // inside a comment, which must not count.
    const struct {
        const char* file;
        std::string source;
        // The warning's precision and where it comes from; empty for none.
        const char* warned;
    } rows[] = {
        {"default.frag", Shaders::TimeMs("mediump", "uniform float time_passed_ms;"),
         "is mediump (the file's default precision)"},
        {"lowp.frag", Shaders::TimeMs("highp", "uniform lowp float time_passed_ms;"), "is lowp,"},
        {"declared.frag", Shaders::TimeMs("highp", "uniform mediump float time_passed_ms;"), "is mediump,"},
        {"highp.frag", Shaders::TimeMs("mediump", "uniform highp float time_passed_ms;"), ""},
        {"highdefault.frag", Shaders::TimeMs("highp", "uniform float time_passed_ms;"), ""},
        {"commented.frag",
         Shaders::TimeMs("mediump", "// uniform float time_passed_ms;\nuniform highp float time_passed_ms;"), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // Written while the host is running, just before the line that loads it.
        host.WriteShader(row.file, row.source);
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(L"shaderEffect s " + std::wstring(row.file, row.file + std::strlen(row.file))),
                  CommandResult::success);
        const std::string log = host.Log();
        EXPECT_TRUE(Testing::ErrorLines(log).empty()) << log;
        // The warning does not stop the effect: it is active in each row.
        EXPECT_EQ(FirstUserEffect(L"s") != nullptr, true) << log;
        // An empty text marks a row that must give no warning of any kind.
        if (!*row.warned) {
            EXPECT_EQ(host.LogCount("(warning) "), 0) << log;
            continue;
        }
        EXPECT_EQ(host.LogCount("(warning) "), 1) << log;
        EXPECT_EQ(host.LogCount(std::string("user shader '/shaders/") + row.file + "': uniform 'time_passed_ms' " +
                                row.warned),
                  1)
            << log;
        // The message also has to tell the writer of the game which declaration to use instead.
        EXPECT_EQ(host.LogCount("declare it 'uniform highp float time_passed_ms;'"), 1) << log;
    }
}

// Needs no drawing, so only the script host is started; the waiting depends on updates alone.
TEST(ShaderEffectCommands, ADotLineWaitsForTheDurationOnlyOnItsFirstObject)
{
    EffectsHost host;
    WriteGame(host);
    ASSERT_TRUE(host.Start("cg s red.png 0 0 0\ncg t red.png 0 0 0\n.shaderEffect s, t pass.frag 1000\n"
                           "var after = 1\n"));
    // The waiting state shows that the '.' line has run and the script is held at it. Only then
    // does counting the steps make sense.
    ASSERT_TRUE(host.StepUntil([&] { return host.Main()->getParserState() == ParserState::WAIT_CMDFIN; }));
    host.ClearLog();
    // The first step counts 1 ms: the script goes on in the first step after 1000 ms.
    host.Steps(1, 1.0);
    // 1 + 99 x 10 = 991 ms, still short of the 1000, so the line after the effect must not have
    // run.
    host.Steps(99, 10.0);
    EXPECT_EQ(host.VarText(L"after"), "<missing>");
    // The first of these steps brings the time to 1001 ms and ends the wait; the second leaves the
    // script room to run its next line.
    host.Steps(2, 10.0);
    EXPECT_EQ(host.VarText(L"after"), "1");
    // Both s and t carry the effect, but the script is released once, because only the first
    // object holds it.
    EXPECT_EQ(host.LogCount("[NShader::OnFinish] releasing unfinished parser state sync"), 1) << host.Log();
}

// The effect would take 5000 ms. Under read_skip or outside gameplay mode, a single update has to
// end the wait instead.
TEST(ShaderEffectCommands, WhileTheTimeIsHeldAWaitingScriptGoesOnAtTheNextUpdate)
{
    for (const bool skipping : {true, false}) {
        SCOPED_TRACE(skipping ? "read_skip" : "outside gameplay mode");
        // A fresh host for each round, so that the mode set in one does not reach the other.
        EffectsHost host;
        WriteGame(host);
        ASSERT_TRUE(host.StartDrawing("cg s red.png 0 0 0\n.shaderEffect s time.frag 5000\nvar after = 1\n"));
        ASSERT_TRUE(host.StepUntil([&] { return host.Main()->getParserState() == ParserState::WAIT_CMDFIN; }));
        NShader_UserCustom* effect = FirstUserEffect(L"s");
        ASSERT_NE(effect, nullptr);
        host.ClearLog();
        if (skipping)
            host.Sys().sysTextReadMethod = TextReadMethod::read_skip;
        else
            host.Core().gameplaymode = false;
        // One update is enough for the effect to finish and for the parser to leave its waiting
        // state.
        host.Step();
        EXPECT_NE(host.Main()->getParserState(), ParserState::WAIT_CMDFIN);
        EXPECT_EQ(host.LogCount("[NShader::OnFinish] releasing unfinished parser state sync"), 1) << host.Log();
        // The time jumps to exactly the duration rather than growing by the length of the step.
        EXPECT_DOUBLE_EQ(effect->GetPassedMs(), 5000.0);
        // It goes on drawing at the end of its time.
        host.Draw();
        // At the end of its time the fraction is 1, which time.frag shows as full red.
        ExpectRgba(host.Pixel(16, 16), {255, 0, 0, 255});
        EXPECT_EQ(FirstUserEffect(L"s"), effect);
    }
}

// The second variable names a picture that does not exist. The line still succeeds, and the other
// variable must keep working.
TEST(ShaderEffectCommands, AMissingPictureVariableIsReportedOnce)
{
    EffectsHost host;
    WriteGame(host);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);
    host.ClearLog();
    ASSERT_EQ(host.RunFetched(L"shaderEffect s var.frag 0 0.25 nothere.png"), CommandResult::success);
    // The variables are applied again and again while the effect lives, so a hundred updates would
    // repeat the message if it were not remembered.
    host.Steps(100);
    EXPECT_EQ(host.LogCount("(ApplyShaderVars) texture does not exist:nothere.png"), 1) << host.Log();
    host.Draw();
    // A quarter of 255 is 63.75, so the first variable still reaches the shader.
    ExpectRgba(host.Pixel(16, 16), {64, 0, 0, 255});
}

TEST(ShaderEffectCommands, TheLineReadsItsTokens)
{
    EffectsHost host;
    WriteGame(host);
    // The same source under a new name, so this file has not been loaded by an earlier line.
    host.WriteShader("wave.frag", Shaders::kVar);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);

    // The file loads on the worker first.
    EXPECT_EQ(host.Run(L"shaderEffect s wave.frag slow 0.5"), CommandResult::async_resource_loading);
    // The word slow is not a number. It is read as a duration of 0 and not refused, and it does
    // not slip into the variables, which hold only 0.5.
    ASSERT_EQ(host.RunFetched(L"shaderEffect s wave.frag slow 0.5"), CommandResult::success);
    const NShader_UserCustom* effect = FirstUserEffect(L"s");
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->GetDurationMs(), 0.0);
    EXPECT_EQ(effect->GetVars(), std::vector<std::wstring>{L"0.5"});
    host.Draw();
    ExpectRgba(host.Pixel(16, 16), {128, 0, 0, 255});

    // "none" reads nothing from "Shaders/".
    host.ClearLog();
    ASSERT_EQ(host.Run(L"shaderEffect s none"), CommandResult::success);
    EXPECT_TRUE(EffectsOf(L"s").GetActiveShaders().empty());
    EXPECT_EQ(host.LogCount("/shaders/"), 0) << host.Log();

    // Without a file or the word none there is nothing to apply, so the line is invalid.
    EXPECT_EQ(host.Run(L"shaderEffect s"), CommandResult::error_invalid_input);
}

TEST(ShaderEffectCommands, TheAutomaticEffectTintsALayerRangeAndComesBackFromASave)
{
    EffectsHost host;
    WriteGame(host);
    host.WriteShader("tint.frag", Shaders::kGreen);
    ASSERT_TRUE(host.StartDrawing());
    // One sprite on layer 15 and one on layer 25, so that the range 10 to 20 covers the first and
    // leaves out the second.
    ASSERT_EQ(host.RunFetched(L"cg low red.png 0 0 15"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg high red.png 100 0 25"), CommandResult::success);

    ASSERT_EQ(host.RunFetched(L"shaderEffectAuto 10 20 tint.frag 0 1"), CommandResult::success);
    host.Step();
    host.Draw();
    host.SaveFrame("auto_shader", 0, 0, 140, 40);
    // The tint sets green to full and keeps the red below it, which gives yellow. The sprite
    // outside the range stays red.
    ExpectRgba(host.Pixel(16, 16), {255, 255, 0, 255});
    ExpectRgba(host.Pixel(116, 16), {255, 0, 0, 255});

    // Saved in the settings with its layers and variables, and built again on load.
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    ASSERT_TRUE(host.Sys().SaveToData(root));
    const std::shared_ptr<SysVars> restored = SysVars::CreateFromData(root);
    ASSERT_TRUE(restored);
    const SysVars::AutoShader loaded = restored->shader_auto_applied.getCurVal();
    EXPECT_EQ(loaded.layer_min, 10);
    EXPECT_EQ(loaded.layer_max, 20);
    const auto* reloaded = dynamic_cast<NShader_UserCustom*>(loaded.shader.get());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetVars(), std::vector<std::wstring>{L"1"});
    // The name and variables alone would not draw anything; this checks that the loaded effect
    // also has its implementation.
    EXPECT_TRUE(reloaded->GetImpl());

    // Sorting by camera depth and the automatic effect exclude each other; a refusal keeps the effect.
    ASSERT_EQ(host.Run(L"objectSortByCameraZ true"), CommandResult::failure_error_handled);
    // Set directly on the settings, because the command refuses while the automatic effect is on.
    // That makes it possible to test the refusal from the other side.
    host.Sys().object_sort_by_camera_z.setCurVal(true);
    host.ClearLog();
    EXPECT_EQ(host.Run(L"shaderEffectAuto 10 20 tint.frag"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) cannot use shaderEffectAuto when object_sort_by_camera_z true"), 1);
    EXPECT_EQ(host.Sys().shader_auto_applied.getCurVal().layer_min, 10);
    EXPECT_TRUE(host.Sys().shader_auto_applied.getCurVal().shader);
    // Put back, so that the remaining lines run without the conflict.
    host.Sys().object_sort_by_camera_z.setCurVal(false);

    // Removing the effect clears the stored shader, and the sprite on layer 15 is drawn in its own
    // colour again.
    ASSERT_EQ(host.Run(L"shaderEffectAuto none"), CommandResult::success);
    EXPECT_FALSE(host.Sys().shader_auto_applied.getCurVal().shader);
    host.Draw();
    ExpectRgba(host.Pixel(16, 16), {255, 0, 0, 255});
    EXPECT_EQ(host.Run(L"shaderEffectAuto ten 20 tint.frag"), CommandResult::error_invalid_input);
}

}  // namespace
}  // namespace zav
