// The timer and voicePlayType commands: what timer makes, replaces and refuses (the timer's own clock
// is its object's tests, 80.Obj/System), the voice play type's settings, and a timer's command seen
// on screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/System/Timer/NTimer.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "CmdHandlerEntitiesHost.h"
#include "Platform/Image/Image2D.h"
#include "Support/CheckCapture.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"

namespace zav {
namespace {

using Testing::EntitiesHost;
using Testing::ScriptHost;

std::shared_ptr<NTimer> TimerNamed(const wchar_t* name)
{
    return std::dynamic_pointer_cast<NTimer>(CObjHelper::getObjWithName(name));
}

TEST(CmdHandlerTimer, ATimerKeepsItsLineRepeatsAsAskedAndANewOneOfItsNameReplacesIt)
{
    EntitiesHost host;
    ASSERT_TRUE(host.StartEmpty());

    ASSERT_EQ(host.Run(L"timer8 t3 SystemLog \"x\""), CommandResult::success);
    const std::shared_ptr<NTimer> t3 = TimerNamed(L"t3");
    ASSERT_TRUE(t3);
    EXPECT_TRUE(t3->GetState().repeat);
    EXPECT_DOUBLE_EQ(t3->GetState().duration_ms, 100.0);
    EXPECT_EQ(t3->GetState().duration_ms_eval_expression, CCommandHelper::GetCmdOption(L"onUpdate"));
    EXPECT_EQ(t3->GetState().exec_cmd, L"SystemLog \"x\"");

    ASSERT_EQ(host.Run(L"timer t2 250 repeat SystemLog \"a\""), CommandResult::success);
    const std::shared_ptr<NTimer> first = TimerNamed(L"t2");
    ASSERT_EQ(host.Run(L"timer t2 500 SystemLog \"b\""), CommandResult::success);
    const std::shared_ptr<NTimer> second = TimerNamed(L"t2");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(is_terminated_state(first->GetRunState()));
    EXPECT_FALSE(second->GetState().repeat);
    EXPECT_DOUBLE_EQ(second->GetState().duration_ms, 500.0);

    // Commands joined by " | " stay one line when quoted, and all of it runs once.
    ASSERT_EQ(host.Run(L"timer t1 1000 \"var x = 1 | var y = 2\""), CommandResult::success);
    host.Steps(2, 400);
    EXPECT_EQ(host.VarText(L"x"), "<missing>");
    host.Step(400);
    EXPECT_EQ(host.VarText(L"x"), "1");
    EXPECT_EQ(host.VarText(L"y"), "2");
    EXPECT_FALSE(TimerNamed(L"t1"));
}

TEST(CmdHandlerTimer, ADurationThatIsNoNumberOrANameOfAnotherKindIsRefused)
{
    EntitiesHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"cg pic img.png 0 0 1"), CommandResult::success);
    const std::shared_ptr<NObj> pic = EntitiesHost::Obj(L"pic");
    ASSERT_TRUE(pic);
    struct Case {
        const wchar_t* line;
        CommandResult result;
    };
    const Case cases[] = {
        {L"timer t soon SystemLog \"a\"", CommandResult::error_invalid_input},
        {L"timer t \"{{1 + \" SystemLog \"a\"", CommandResult::error_invalid_input},
        {L"timer pic 100 SystemLog \"a\"", CommandResult::failure_error_handled},
        {L"timer8 pic SystemLog \"a\"", CommandResult::failure_error_handled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        EXPECT_EQ(host.Run(c.line), c.result);
        EXPECT_FALSE(TimerNamed(L"t"));
        EXPECT_EQ(EntitiesHost::Obj(L"pic"), pic);
        EXPECT_EQ(pic->GetRunState(), NRunState::running);
    }
}

TEST(CmdHandlerVoicePlayType, ItStoresTheMethodAndFadeOutShowsItAndKeepsItInTheSettings)
{
    ScriptHost host(ScriptHost::Options{.playMode = true,
                                        .settingsAttributes = {},
                                        .gameSettingsAttributes = "vn_sysVoicePlayType_extra=\"150\""});
    ASSERT_TRUE(host.Start("// lines come from the test\n"));
    host.Step();
    const auto setting = [](const wchar_t* attribute) {
        return NHelperXML::attributeText(NHelperXML::getConfigGameSettings().node, attribute);
    };
    struct Case {
        const wchar_t* line;
        int method;
        int fadeout;
    };
    const Case cases[] = {
        {L"voicePlayType 2 300", 2, 300},
        // The fade-out not given is the one read at start, not the one before.
        {L"voicePlayType 1", 1, 150},
        {L"voicePlayType 0 x", 0, 150},
        // The low byte, unchecked.
        {L"voicePlayType 258 20", 2, 20},
        {L"voicePlayType 7", 7, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        ASSERT_EQ(host.Run(c.line), CommandResult::success);
        const SysVars::VoicePlayConfig& config = host.Sys().sysVoicePlayConfig.getCurVal();
        EXPECT_EQ(static_cast<int>(config.method), c.method);
        EXPECT_EQ(config.fadeout_ms, c.fadeout);
        EXPECT_EQ(host.VarText(L"vn_sysVoicePlayType"), std::to_string(c.method));
        EXPECT_EQ(setting(L"vn_sysVoicePlayType"), std::to_wstring(c.method));
        EXPECT_EQ(setting(L"vn_sysVoicePlayType_extra"), std::to_wstring(c.fadeout));
    }

    EXPECT_EQ(host.Run(L"voicePlayType x"), CommandResult::error_invalid_input);
    host.Core().gameplaymode = false;
    EXPECT_EQ(host.Run(L"voicePlayType 2"), CommandResult::failure_play_mode_only);
    EXPECT_EQ(static_cast<int>(host.Sys().sysVoicePlayConfig.getCurVal().method), 7);
}

TEST(CmdHandlerTimerDraw, ATimersColourLineShowsOnScreenOnlyOnceItsDurationHasPassed)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    EntitiesHost host;
    host.WriteImage("white.png", 100, 50, {255, 255, 255, 255});
    ASSERT_TRUE(host.StartEmpty());
    const Testing::HostRenderers renderers(CoreHelper::CoreVars().viewport_size);
    ASSERT_TRUE(renderers.valid());
    ASSERT_EQ(host.RunFetched(L"cg box white.png 0 0 1"), CommandResult::success);
    ASSERT_EQ(host.Run(L"timer t 500 \"rgb box #FF0000\""), CommandResult::success);

    const auto centre = [&renderers] {
        const Image::Image2D frame = renderers.Frame();
        const std::uint8_t* p = frame.pixel(50, frame.size().y - 1 - 25);
        return p ? glm::ivec4(p[0], p[1], p[2], p[3]) : glm::ivec4(-1);
    };
    const auto expectRgb = [](const glm::ivec4& pixel, int r, int g, int b) {
        EXPECT_NEAR(pixel.r, r, 2);
        EXPECT_NEAR(pixel.g, g, 2);
        EXPECT_NEAR(pixel.b, b, 2);
    };
    host.Step(400);
    expectRgb(centre(), 255, 255, 255);
    host.Step(100);
    host.Step(2);
    expectRgb(centre(), 255, 0, 0);
}

}  // namespace
}  // namespace zav
