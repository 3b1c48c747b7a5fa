// The sample game's backlog as a reader meets it: after the last line the mouse wheel turned up
// shows the lines read so far in the log box at the top of the picture, turned down it closes it;
// going on from the last line plays the closing movie.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/NMovie.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Buffers/VideoBuffer/theora/VideoBuffer_theora.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"
#include "SampleGameHost.h"

namespace zav {
namespace {

using Testing::CountLightPixels;

TEST(SampleGameBacklog, TheWheelShowsTheLinesReadSoFarAndHidesThemAgain)
{
    Testing::ScriptHost host(Testing::SamplePlayerOptions());
    const std::unique_ptr<Testing::HostRenderers> renderers = Testing::PlaySampleOpening(host);
    ASSERT_TRUE(renderers);
    host.Shell().windowSize = {1280, 720};

    // As the core's draw step: the backlog's view first, then the frame.
    const auto drawn = [&renderers] {
        CRenderMgr::GetInstance().UpdateAutoShader();
        return renderers->Frame();
    };
    const auto press = [&host](const wchar_t* key) {
        CInputMgr::GetInstance().UpdateZavKeyState(key, TriggerKeyState::down);
        host.Steps(2);
        CInputMgr::GetInstance().UpdateZavKeyState(key, TriggerKeyState::up);
        host.Steps(2);
    };
    const auto shownWhole = [&host, &renderers](NTextbox& box, const wchar_t* text) {
        for (int i = 0; i < 500 && (box.getDisplayedText() != text || box.getTextCurrentlyFlowing()); ++i) {
            host.Step(10.0);
            CTimeMgr::GetInstance().AddRenderFrame();
            (void)renderers->Render();
        }
        return box.getDisplayedText() == text;
    };
    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"msg") != nullptr; },
                                Testing::kScriptStepMs)) << host.Log();
    const auto msg = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
    ASSERT_TRUE(msg);
    ASSERT_TRUE(shownWhole(*msg, L"Hello"));
    press(L"l.click");
    ASSERT_TRUE(host.StepUntil([&host] { return host.Main()->getParserState() == ParserState::WAIT_BTNSEL; }))
        << host.Log();
    CInputMgr::GetInstance().UpdateMouseZavPosition({470, 150});
    host.Steps(2);
    press(L"l.click");
    ASSERT_TRUE(shownWhole(*msg, L"You stay a while."));
    press(L"l.click");
    ASSERT_TRUE(shownWhole(*msg, L"It is quiet here."));
    const std::shared_ptr<NBacklog>& backlog = CoreHelper::Entities().pBacklog;
    ASSERT_TRUE(backlog);
    EXPECT_EQ(backlog->GetLines(),
              (std::vector<std::wstring>{L"Hello", L"You stay a while.", L"It is quiet here."}));

    // The log box's rows lie from (80, 40), 42 px each, read left of the room's pale window (from
    // x 880); the choice's panels cover the middle from y 120 on, so the third row is read left of
    // them.
    const auto rowLight = [](const Image::Image2D& frame) {
        return std::vector<int>{CountLightPixels(frame, 80, 40, 780, 42), CountLightPixels(frame, 80, 82, 780, 38),
                                CountLightPixels(frame, 80, 124, 340, 42)};
    };
    // The room's white dust drifts through the rows and reads as light as glyphs: it goes first.
    EXPECT_EQ(host.Run(L"delayedDestroy dust 0"), CommandResult::success);
    host.Steps(2);
    ASSERT_EQ(CObjHelper::getObjWithName(L"dust"), nullptr);
    EXPECT_EQ(rowLight(drawn()), (std::vector<int>{0, 0, 0}));

    press(L"wheel.up");
    EXPECT_TRUE(host.Sys().backlog_showing.getCurVal());
    for (const int light : rowLight(drawn()))
        EXPECT_GT(light, 20);

    press(L"wheel.down");
    EXPECT_FALSE(host.Sys().backlog_showing.getCurVal());
    EXPECT_EQ(rowLight(drawn()), (std::vector<int>{0, 0, 0}));
    // The last line still waits for the reader.
    EXPECT_EQ(host.Main()->getParserState(), ParserState::PARSE_FIN);
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();

    // Going on from the last line plays the closing movie in the middle of the picture (480, 270 to
    // 800, 450), as the opening clip, to its end.
    const Image::Image2D before = drawn();
    press(L"l.click");
    ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"outro") != nullptr; },
                                Testing::kScriptStepMs)) << host.Log();
    const auto outro = std::dynamic_pointer_cast<NMovie>(CObjHelper::getObjWithName(L"outro"));
    ASSERT_TRUE(outro);
    auto* theora = dynamic_cast<VideoBuffer_theora*>(outro->GetMovie());
    ASSERT_NE(theora, nullptr);
    for (int i = 0; i < 100 && theora->GetClockMs() < 400.0f; ++i) {
        host.Step(40.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        (void)renderers->Render();
    }
    const Image::Image2D playing = drawn();
    int changed = 0;
    for (int y = 280; y < 440; y += 8)
        for (int x = 490; x < 790; x += 8) {
            const glm::ivec4 a = Testing::ImagePixel(before, x, y, true);
            const glm::ivec4 b = Testing::ImagePixel(playing, x, y, true);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24 ? 1 : 0;
        }
    EXPECT_GT(changed, 20 * 37 * 3 / 4);
    for (int i = 0; i < 200 && theora->_playState != PlayState::ended; ++i) {
        host.Step(40.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        (void)renderers->Render();
    }
    EXPECT_EQ(theora->_playState, PlayState::ended);
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

}  // namespace
}  // namespace zav
