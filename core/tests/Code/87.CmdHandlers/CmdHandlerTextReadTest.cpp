// The reading mode commands in the script host: skip and auto under both rule versions, skipping
// over read and unread text (a line a step, without frames between them, and many lines within a
// render period in a paced tick), forcing normal reading, the skip method in the player's settings,
// the fade of read text and restoring normal reading on continueRead.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ObjMgr/SceneFixture.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserState.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/FontGame.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

class TextReadCommandTest : public ::testing::Test {
protected:
    // Play mode unless the editor's options are given; "msg" is the box in use.
    void StartWith(const std::string& script, Testing::ScriptHost::Options options = {})
    {
        host.emplace(options);
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        ASSERT_TRUE(host->Start(script));
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        msg = std::make_shared<NTextbox>(NType::textbox, L"msg", 800, 200);
        ASSERT_TRUE(msg->GetState().loadFontFromFile(L"DejaVuSans.ttf"));
        msg->GetState().getCurFaceInfo().setCharacterSize(32);
        ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(msg));
        host->Sys().curUseTextboxName.setCurVal(L"msg");
    }

    bool On(const wchar_t* name) const
    {
        const std::optional<VNVar> var = host->UserVar(name);
        return var && var->GetBool();
    }
    ParserState State() const { return host->Main()->getParserState(); }
    std::wstring Text() const { return msg->GetState().getString(); }
    bool Skipping() const { return host->Sys().sysTextReadMethod == TextReadMethod::read_skip; }

    // The script of lines "Line 1" to "Line <count>", each waiting for the reader, then an unread
    // one, stopped at its first line before skipping, with every line but the last marked read.
    void StartSkipping(int count)
    {
        std::string script = "SystemLog \"start\"\n";
        for (int n = 1; n <= count; ++n)
            script += "\"Line " + std::to_string(n) + "\\w\n";
        script += "\"Unread\\w\n";
        StartWith(script);
        host->Sys().sysTextSkipMethod = 1;
        ASSERT_TRUE(host->StepUntil([this] { return State() == ParserState::PARSE_FIN; })) << host->Log();
        ASSERT_EQ(Text(), L"Line 1");
        // No frame was drawn: the first line is still flowing in.
        ASSERT_TRUE(msg->getTextCurrentlyFlowing());
        host->Main()->read_ranges = {{1, count + 2}};
        ASSERT_EQ(host->Run(L"textReadSkip true"), CommandResult::success);
        ASSERT_TRUE(Skipping());
    }

    std::optional<Testing::ScriptHost> host;
    std::shared_ptr<NTextbox> msg;
};

TEST_F(TextReadCommandTest, SkipAndAutoExcludeEachOtherOnlyInVersion0)
{
    StartWith("SystemLog \"start\"\n");
    host->Step();
    // Skipping goes on through unread lines.
    host->Sys().sysTextSkipMethod = 0;
    EXPECT_EQ(host->Run(L"textReadAuto true"), CommandResult::success);
    EXPECT_EQ(host->Run(L"textReadSkip true"), CommandResult::success);
    EXPECT_TRUE(On(L"vn_sysTextSkipOn"));
    EXPECT_FALSE(On(L"vn_sysTextAutoOn"));
    EXPECT_EQ(host->Run(L"textReadAuto true"), CommandResult::success);
    EXPECT_FALSE(On(L"vn_sysTextSkipOn"));
    EXPECT_TRUE(On(L"vn_sysTextAutoOn"));

    EXPECT_EQ(host->Run(L"textReadVersion 2"), CommandResult::error_invalid_input);
    EXPECT_EQ(host->UserVar(L"vn_sysTextReadVersion").value_or(VNVar(0.0f, VNVarRange::SYSTEM)).GetNumber(), 0.0);
    EXPECT_EQ(host->Run(L"textReadVersion 1"), CommandResult::success);
    EXPECT_EQ(host->UserVar(L"vn_sysTextReadVersion")->GetNumber(), 1.0);
    EXPECT_EQ(host->Run(L"textReadSkip true"), CommandResult::success);
    EXPECT_TRUE(On(L"vn_sysTextSkipOn"));
    EXPECT_TRUE(On(L"vn_sysTextAutoOn"));
    EXPECT_EQ(host->Run(L"textReadAuto true"), CommandResult::success);
    EXPECT_TRUE(On(L"vn_sysTextSkipOn"));

    EXPECT_EQ(host->Run(L"textReadSkip false"), CommandResult::success);
    EXPECT_FALSE(On(L"vn_sysTextSkipOn"));
    EXPECT_EQ(host->Run(L"textReadNormal"), CommandResult::success);
    EXPECT_FALSE(On(L"vn_sysTextAutoOn"));
    EXPECT_EQ(host->Run(L"textReadSkip on"), CommandResult::error_invalid_input);
}

TEST_F(TextReadCommandTest, SkippingReleasesReadTextAndEndsAtUnreadText)
{
    StartWith("SystemLog \"start\"\n\"Hello\\w\n~var after = 1\n");
    host->Sys().sysTextSkipMethod = 1;
    host->Steps(3);
    ASSERT_EQ(State(), ParserState::PARSE_FIN) << host->Log();
    // The text has flowed in, as the frames would have shown it.
    msg->ClearWait();

    // Unread: skipping ends at once.
    host->ClearLog();
    EXPECT_EQ(host->Run(L"textReadSkip true"), CommandResult::success);
    EXPECT_FALSE(On(L"vn_sysTextSkipOn"));
    EXPECT_NE(host->Sys().sysTextReadMethod, TextReadMethod::read_skip);
    EXPECT_EQ(host->LogCount("...skip fin. out of range (skipmode:1"), 1) << host->Log();
    host->Steps(3);
    EXPECT_EQ(State(), ParserState::PARSE_FIN);

    // Read (as after a jump back over it): skipping releases the wait in the next step.
    host->Main()->read_ranges = {{1, 3}};
    EXPECT_EQ(host->Run(L"textReadSkip true"), CommandResult::success);
    EXPECT_EQ(host->Sys().sysTextReadMethod, TextReadMethod::read_skip);
    // The next step reads on past the wait: the line after it has run.
    EXPECT_EQ(host->VarText(L"after"), "<missing>");
    host->Step();
    EXPECT_EQ(host->VarText(L"after"), "1") << host->Log();
}

// Skipped text shows whole at once, as the box's next frame would show it: each step passes a line
// without a frame between them. Whatever keeps that frame from drawing the box keeps its line waiting.
TEST_F(TextReadCommandTest, SkippedLinesPassOneAStepWithoutFramesUnlessTheBoxWouldNotDraw)
{
    StartSkipping(4);
    struct Hold {
        const char* name;
        std::function<void(bool)> set;
    };
    const Hold holds[] = {
        {"drawing held by the script", [this](bool on) { host->Sys().allow_render.setCurVal(!on); }},
        {"drawing off in the engine", [this](bool on) { host->Core().draw_enabled = !on; }},
        {"the player throttled in the background", [this](bool on) { host->Core().background_throttle = on; }},
        {"the box's own drawing off", [this](bool on) { msg->SetDrawEnabled(!on); }},
    };
    int shown = 1;
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.name);
        const std::wstring waiting = shown <= 4 ? L"Line " + std::to_wstring(shown) : L"Unread";
        hold.set(true);
        host->Steps(3);
        EXPECT_EQ(Text(), waiting);
        EXPECT_TRUE(msg->getTextCurrentlyFlowing());
        hold.set(false);
        host->Step();
        ++shown;
        EXPECT_EQ(Text(), shown <= 4 ? L"Line " + std::to_wstring(shown) : L"Unread") << host->Log();
    }
    // The first unread line ends skipping there, once, and flows in as any unread text.
    EXPECT_FALSE(Skipping());
    EXPECT_EQ(host->LogCount("...skip fin. out of range (skipmode:1"), 1) << host->Log();
    host->Steps(3);
    EXPECT_EQ(State(), ParserState::PARSE_FIN);
    EXPECT_EQ(Text(), L"Unread");
    EXPECT_TRUE(msg->getTextCurrentlyFlowing());
}

// Without vsync a paced tick does not wait the update period between the steps of skipped lines: it
// runs them one after another until skipping ends or a render period is spent.
TEST_F(TextReadCommandTest, APacedTickRunsTheStepsOfSkippedLinesWithinARenderPeriod)
{
    StartSkipping(40);
    host->Sys().vsync.setCurVal(false);
    CTimeMgr& time = CTimeMgr::GetInstance();
    // Each step takes 2 ms of the fake clock.
    auto probe = std::make_shared<Testing::Probe>(L"probe");
    probe->onUpdate = [this](Testing::Probe&) { host->Clock().AdvanceMs(2.0); };
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(probe));
    // The unread line counts as line 41.
    const auto lineShown = [this] { return Text() == L"Unread" ? 41 : std::stoi(NHelper::ws2s(Text().substr(5))); };

    // The paced step, then as many more as fit in the render period.
    const int perTick = 1 + static_cast<int>(std::ceil(time.GetRenderLapseMs() / 2.0));
    ASSERT_LT(1 + 3 * perTick, 40);
    int expected = 1;
    for (int tick = 0; tick < 2; ++tick) {
        host->Clock().AdvanceMs(time.GetRenderLapseMs());
        host->engine.Core().Tick(0);
        expected += perTick;
        EXPECT_EQ(lineShown(), expected) << "tick " << tick;
    }
    // A script that stands still (its box is not drawn) gets no steps beyond the paced one.
    host->Sys().allow_render.setCurVal(false);
    probe->updates = 0;
    host->Clock().AdvanceMs(time.GetRenderLapseMs());
    host->engine.Core().Tick(0);
    EXPECT_EQ(probe->updates, 1);
    EXPECT_EQ(lineShown(), expected);
    // Once it moves again, the steps go on after the line where it stood still.
    host->Sys().allow_render.setCurVal(true);
    probe->updates = 0;
    host->Clock().AdvanceMs(time.GetRenderLapseMs());
    host->engine.Core().Tick(0);
    expected += perTick;
    EXPECT_EQ(lineShown(), expected);
    EXPECT_EQ(probe->updates, perTick);

    // With the clock standing still, one tick skips up to the unread line and stops there.
    probe->onUpdate = nullptr;
    host->Clock().AdvanceMs(time.GetRenderLapseMs());
    host->engine.Core().Tick(0);
    EXPECT_EQ(Text(), L"Unread");
    EXPECT_FALSE(Skipping());
    EXPECT_EQ(State(), ParserState::PARSE_FIN);
    EXPECT_EQ(host->LogCount("...skip fin. out of range (skipmode:1"), 1) << host->Log();
}

TEST_F(TextReadCommandTest, NormalForceSkipMethodAlphaAndRestoreOnContinue)
{
    StartWith("SystemLog \"start\"\n");
    host->Step();
    host->Main()->read_ranges = {{0, 10}};
    EXPECT_EQ(host->Run(L"textReadNormalForce true"), CommandResult::success);
    EXPECT_EQ(host->Run(L"textReadSkip true"), CommandResult::success);
    EXPECT_EQ(host->Sys().sysTextReadMethod, TextReadMethod::normal);
    EXPECT_EQ(host->Run(L"textReadNormalForce false"), CommandResult::success);
    EXPECT_EQ(host->Sys().sysTextReadMethod, TextReadMethod::read_skip);

    // The skip method goes into the player's settings and its variable.
    EXPECT_EQ(host->Run(L"textSkipMode x"), CommandResult::error_invalid_input);
    EXPECT_EQ(host->Run(L"textSkipMode 0"), CommandResult::success) << host->Log();
    EXPECT_EQ(host->Sys().sysTextSkipMethod, 0);
    const std::optional<std::string> settings = host->engine.user.Read("Config/settings.xml");
    ASSERT_TRUE(settings);
    const size_t gameSettings = settings->find("<GameSettings");
    ASSERT_NE(gameSettings, std::string::npos) << *settings;
    EXPECT_NE(settings->find("vn_sysTextSkipMethod=\"0\"", gameSettings), std::string::npos) << *settings;
    ASSERT_TRUE(host->UserVar(L"vn_sysTextSkipMethod"));
    EXPECT_EQ(host->UserVar(L"vn_sysTextSkipMethod")->GetNumber(), 0.0);

    EXPECT_EQ(host->Run(L"textReadAlpha 128 500"), CommandResult::success);
    EXPECT_EQ(msg->GetState().formatSettings.read_transition_dest_alpha, 128);
    EXPECT_EQ(msg->GetState().formatSettings.read_transition_ms, 500);
    EXPECT_EQ(host->Run(L"textReadAlpha msg 100"), CommandResult::success);
    EXPECT_EQ(msg->GetState().formatSettings.read_transition_dest_alpha, 100);
    EXPECT_EQ(msg->GetState().formatSettings.read_transition_ms, 0);
    EXPECT_EQ(host->Run(L"textReadAlpha msg half"), CommandResult::error_invalid_input);

    // continueRead ends auto reading unless told not to.
    EXPECT_EQ(host->Run(L"textReadAuto true"), CommandResult::success);
    EXPECT_EQ(host->Run(L"continueRead"), CommandResult::success);
    EXPECT_FALSE(On(L"vn_sysTextAutoOn"));
    EXPECT_EQ(host->Run(L"restoreReadOnContinue false"), CommandResult::success);
    EXPECT_FALSE(host->Sys().restoreReadOnContinue.getCurVal());
    EXPECT_EQ(host->Run(L"textReadAuto true"), CommandResult::success);
    EXPECT_EQ(host->Run(L"continueRead"), CommandResult::success);
    EXPECT_TRUE(On(L"vn_sysTextAutoOn"));
    EXPECT_EQ(host->Run(L"restoreReadOnContinue 0"), CommandResult::error_invalid_input);
}

TEST_F(TextReadCommandTest, ReadingCommandsAreForPlayModeOnly)
{
    StartWith("SystemLog \"start\"\n", Testing::ScriptHost::Options::ForEditor());
    host->Step();
    for (const wchar_t* line : {L"textReadVersion 1", L"textReadSkip true", L"textReadAuto true", L"textReadNormal",
                                L"textReadNormalForce true", L"textSkipMode 0"})
        EXPECT_EQ(host->Run(line), CommandResult::failure_play_mode_only) << NHelper::ws2s(line);
    // Not play-only: the fade and the continue switch.
    EXPECT_EQ(host->Run(L"textReadAlpha 200"), CommandResult::success);
    EXPECT_EQ(host->Run(L"restoreReadOnContinue false"), CommandResult::success);
}

}  // namespace
}  // namespace zav
