// The rule-image fades through fadein and fadeout lines, drawn on a GL context: where the rule image
// reveals or removes the picture half way, how the fade ends, waits and skips.
#include <gtest/gtest.h>

#include <string>

#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/87.CmdHandlers/Effects/EffectsHost.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/FadeAlphaTex/NShader_FadeAlphaTex.h"

namespace zav {
namespace {

using Testing::EffectsHost;

// A 64 x 16 opaque green picture and a ramp of red rising from 0 on the left to 255 on the right.
void WriteFadeGame(EffectsHost& host)
{
    host.WriteImage("green.png", 64, 16, {0, 255, 0, 255});
    host.WritePng("ramp.png", 64, 16, [](int x, int) {
        return Testing::Rgba{static_cast<std::uint8_t>(x * 255 / 63), 0, 0, 255};
    });
}

NShader_FadeAlphaTex* FadeOf(const wchar_t* name)
{
    const std::vector<NShader*> active =
        EffectsHost::Obj(name)->GetAbstractState().GetComponent<CShaderCtrl>().GetActiveShaders();
    return active.empty() ? nullptr : dynamic_cast<NShader_FadeAlphaTex*>(active.front());
}

// Steps until the fade on the object has run exactly ms (its first step counts 1 ms).
void RunFade(EffectsHost& host, const wchar_t* name, double ms)
{
    host.Step(1.0);
    const NShader_FadeAlphaTex* fade = FadeOf(name);
    ASSERT_NE(fade, nullptr);
    while (fade->GetPassedMs() + 10.0 <= ms)
        host.Step(10.0);
    if (fade->GetPassedMs() < ms)
        host.Step(ms - fade->GetPassedMs());
    ASSERT_DOUBLE_EQ(fade->GetPassedMs(), ms);
}

TEST(FadeAlphaTex, HalfWayARuleFadeShowsThePixelsTheEdgeHasPassed)
{
    EffectsHost host;
    WriteFadeGame(host);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"cg s green.png 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"fadein s 1000 a1 ramp.png"), CommandResult::success);
    RunFade(host, L"s", 500.0);
    host.Draw();
    host.SaveFrame("rule_fade_half_way", 0, 0, 64, 16);
    // The edge lies between the rule values 0.45 and 0.55: x 28 and x 35.
    for (int x = 0; x != 64; ++x) {
        const float rule = static_cast<float>(x * 255 / 63) / 255.0f;
        SCOPED_TRACE(x);
        if (rule <= 0.45f) {
            EXPECT_GE(host.Pixel(x, 8).g, 250);
        } else if (rule >= 0.55f) {
            EXPECT_LE(host.Pixel(x, 8).g, 3);
        }
    }

    // Without vagueness the edge is hard, at the rule value 0.5.
    ASSERT_EQ(host.RunFetched(L"cg h green.png 0 20 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"fadein h 1000 a1 ramp.png 0"), CommandResult::success);
    RunFade(host, L"h", 500.0);
    host.Draw();
    host.SaveFrame("rule_fade_hard_edge", 0, 20, 64, 16);
    for (int x = 0; x != 64; ++x) {
        SCOPED_TRACE(x);
        const int green = host.Pixel(x, 28).g;
        EXPECT_TRUE(green >= 250 || green <= 3) << green;
        EXPECT_EQ(green >= 250, x * 255 / 63 < 128);
    }
}

TEST(FadeAlphaTex, ARuleFadeOutEndsItsObjectTransparent)
{
    EffectsHost host;
    WriteFadeGame(host);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"cg s green.png 0 0 0"), CommandResult::success);
    const auto s = EffectsHost::Obj(L"s");
    ASSERT_EQ(host.RunFetched(L"fadeout s 500 a1 ramp.png"), CommandResult::success);
    RunFade(host, L"s", 250.0);
    host.Draw();
    // The dark side goes first.
    EXPECT_LE(host.Pixel(2, 8).g, 3);
    EXPECT_GE(host.Pixel(61, 8).g, 250);
    EXPECT_FALSE(s->IsTerminatedOrEnding());
    host.Steps(26, 10.0);
    EXPECT_TRUE(s->IsTerminatedOrEnding());
    EXPECT_FLOAT_EQ(EffectsHost::Alpha(*s), 0.0f);
}

TEST(FadeAlphaTex, ADotFadeHoldsItsScriptUntilItEnds)
{
    EffectsHost host;
    WriteFadeGame(host);
    ASSERT_TRUE(host.StartDrawing("cg s green.png 0 0 0\n.fadein s 300 a1 ramp.png\nvar after = 1\n"));
    ASSERT_TRUE(host.StepUntil([&] { return host.Main()->getParserState() == ParserState::WAIT_CMDFIN; }));
    ASSERT_NE(FadeOf(L"s"), nullptr);
    host.ClearLog();
    host.Steps(20, 10.0);
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_CMDFIN);
    EXPECT_EQ(host.VarText(L"after"), "<missing>");
    ASSERT_TRUE(host.StepUntil([&] { return host.VarText(L"after") == "1"; }));
    EXPECT_EQ(host.LogCount("[NShader::OnFinish] releasing unfinished parser state sync"), 1) << host.Log();
    EXPECT_EQ(FadeOf(L"s"), nullptr);
}

TEST(FadeAlphaTex, FadesThatFinishInTheNextUpdate)
{
    struct Case {
        const char* what;
        const wchar_t* line;
        bool skipping;
    };
    const Case cases[] = {
        {"duration 0", L"fadein s 0 a1 ramp.png", false},
        {"vagueness -1", L"fadein s 1000 a1 ramp.png -1", false},
        {"read_skip with a known target", L"fadein s 1000 a1 ramp.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectsHost host;
        WriteFadeGame(host);
        ASSERT_TRUE(host.StartDrawing());
        ASSERT_EQ(host.RunFetched(L"cg s green.png 0 0 0"), CommandResult::success);
        host.Sys().sysTextReadMethod = c.skipping ? TextReadMethod::read_skip : TextReadMethod::normal;
        ASSERT_EQ(host.RunFetched(c.line), CommandResult::success);
        host.Step();
        EXPECT_EQ(FadeOf(L"s"), nullptr);
        EXPECT_FALSE(EffectsHost::Obj(L"s")->GetAbstractState().GetComponent<CShaderCtrl>().HasShaderNamed(
            L"vn_fadein_alpha"));
    }

    // A long first frame counts 1 ms.
    EffectsHost host;
    WriteFadeGame(host);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"cg s green.png 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"fadein s 1000 a1 ramp.png"), CommandResult::success);
    host.Step(400.0);
    ASSERT_NE(FadeOf(L"s"), nullptr);
    EXPECT_DOUBLE_EQ(FadeOf(L"s")->GetPassedMs(), 1.0);
}

}  // namespace
}  // namespace zav
