// The sample game saved and loaded as a reader plays it: at every text wait it is saved to a slot
// and given a rollback point; read to its end, every rollback point and every slot must give back
// the game as it stood at its wait. At the last line the mouse wheel turned up shows the lines read
// so far in the log box at the top of the picture, turned down it closes it; going on from the last
// line plays the closing movie. And the quick save and load keys at the second line bring back the
// room without its opening clip, with the backlog as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/NMovie.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Buffers/VideoBuffer/theora/VideoBuffer_theora.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Platform/Image/Image2D.h"
#include "Support/GameSnapshot.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"
#include "SampleGameHost.h"

namespace zav {
namespace {

using Testing::CountLightPixels;
using Testing::GameSnapshot;

// The sample's text waits, in reading order.
const std::vector<std::wstring> kWaits = {L"Hello", L"You stay a while.", L"It is quiet here."};

// The sample played as the player runs it: steps of game time, each drawn, keys pressed and let go.
class SamplePlay {
public:
    SamplePlay() : host(Testing::SamplePlayerOptions()) {}

    bool Start()
    {
        renderers = Testing::PlaySampleOpening(host);
        if (!renderers)
            return false;
        host.Shell().windowSize = {1280, 720};
        return true;
    }

    void Frame(double ms)
    {
        host.Step(ms);
        CTimeMgr::GetInstance().AddRenderFrame();
        (void)renderers->Render();
    }

    void Press(const wchar_t* key)
    {
        CInputMgr::GetInstance().UpdateZavKeyState(key, TriggerKeyState::down);
        Frame(10.0);
        CInputMgr::GetInstance().UpdateZavKeyState(key, TriggerKeyState::up);
        Frame(10.0);
    }

    // Until the main script waits for the reader with the text shown whole.
    bool ReachWait(const std::wstring& text)
    {
        for (int i = 0; i < 800; ++i) {
            const auto box = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
            const Parser* main = host.Main();
            if (box && main && main->getParserState() == ParserState::PARSE_FIN && box->getDisplayedText() == text &&
                !box->getTextCurrentlyFlowing())
                return true;
            Frame(Testing::kScriptStepMs);
        }
        ADD_FAILURE() << "no wait at \"" << NHelper::ws2s(text) << "\"\n" << host.Log();
        return false;
    }

    // Reads on from the wait at index from (-1: before the first line) to the wait at index to, or
    // to the end of the game past the last one, calling atWait at each wait reached. The choice is
    // answered "Stay".
    bool ReadOn(int from, int to, const std::function<void(int)>& atWait = {})
    {
        const int last = static_cast<int>(kWaits.size()) - 1;
        for (int k = from + 1; k <= std::min(to, last); ++k) {
            if (k > 0)
                Press(L"l.click");
            if (k == 1) {
                if (!host.StepUntil([this] { return host.Main()->getParserState() == ParserState::WAIT_BTNSEL; }))
                    return false;
                CInputMgr::GetInstance().UpdateMouseZavPosition({470, 150});
                Frame(10.0);
                Press(L"l.click");
            }
            if (!ReachWait(kWaits[k]))
                return false;
            if (atWait)
                atWait(k);
        }
        if (to <= last)
            return true;
        // The last line gives way to the closing movie, and the script ends.
        Press(L"l.click");
        return host.StepUntil([] { return CObjHelper::getObjWithName(L"outro") != nullptr; }, Testing::kScriptStepMs);
    }
    bool ReadToEnd(int from, const std::function<void(int)>& atWait = {})
    {
        return ReadOn(from, static_cast<int>(kWaits.size()), atWait);
    }

    // A load or rollback runs from the event pass of a step; the game's load event then turns
    // drawing and input back on. No game time passes.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            host.Step(0.0);
    }

    Testing::ScriptHost host;
    std::unique_ptr<Testing::HostRenderers> renderers;
};

// As the core's draw step: the backlog's view first, then the frame.
Image::Image2D Drawn(const SamplePlay& play)
{
    CRenderMgr::GetInstance().UpdateAutoShader();
    return play.renderers->Frame();
}

// A key pressed and let go over two 2 ms steps each, undrawn.
void PressUndrawn(SamplePlay& play, const wchar_t* key)
{
    CInputMgr::GetInstance().UpdateZavKeyState(key, TriggerKeyState::down);
    play.host.Steps(2);
    CInputMgr::GetInstance().UpdateZavKeyState(key, TriggerKeyState::up);
    play.host.Steps(2);
}

// At the last line: the wheel turned up shows the lines read so far in the log box at the top of
// the picture, turned down it closes it.
void ExpectTheWheelShowsTheLinesReadSoFarAndHidesThemAgain(SamplePlay& play)
{
    Testing::ScriptHost& host = play.host;
    const std::shared_ptr<NBacklog>& backlog = CoreHelper::Entities().pBacklog;
    ASSERT_TRUE(backlog);
    EXPECT_EQ(backlog->GetLines(), (std::vector<std::wstring>{L"Hello", L"You stay a while.", L"It is quiet here."}));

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
    EXPECT_EQ(rowLight(Drawn(play)), (std::vector<int>{0, 0, 0}));

    PressUndrawn(play, L"wheel.up");
    EXPECT_TRUE(host.Sys().backlog_showing.getCurVal());
    for (const int light : rowLight(Drawn(play)))
        EXPECT_GT(light, 20);

    PressUndrawn(play, L"wheel.down");
    EXPECT_FALSE(host.Sys().backlog_showing.getCurVal());
    EXPECT_EQ(rowLight(Drawn(play)), (std::vector<int>{0, 0, 0}));
    // The last line still waits for the reader.
    EXPECT_EQ(host.Main()->getParserState(), ParserState::PARSE_FIN);
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

// Going on from the last line plays the closing movie in the middle of the picture (480, 270 to
// 800, 450), as the opening clip, to its end.
void ExpectTheClosingMoviePlaysToItsEnd(SamplePlay& play, const Image::Image2D& before)
{
    Testing::ScriptHost& host = play.host;
    const auto outro = std::dynamic_pointer_cast<NMovie>(CObjHelper::getObjWithName(L"outro"));
    ASSERT_TRUE(outro);
    auto* theora = dynamic_cast<VideoBuffer_theora*>(outro->GetMovie());
    ASSERT_NE(theora, nullptr);
    for (int i = 0; i < 100 && theora->GetClockMs() < 400.0f; ++i) {
        host.Step(40.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        (void)play.renderers->Render();
    }
    const Image::Image2D playing = Drawn(play);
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
        (void)play.renderers->Render();
    }
    EXPECT_EQ(theora->_playState, PlayState::ended);
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

// At the third line, with the second quick-saved: the quick load brings back the room without the
// opening clip and the backlog as it was, and the game reads on from the loaded line as before.
void ExpectTheQuickLoadBringsBackTheSecondLine(SamplePlay& play)
{
    play.Press(L"f9");
    play.Settle();
    for (int i = 0; i < 10; ++i)
        play.Frame(Testing::kScriptStepMs);

    EXPECT_EQ(CObjHelper::getObjWithName(L"clip"), nullptr);
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithNType(NType::movie))
        EXPECT_EQ(obj->getName(), L"clouds");
    const std::shared_ptr<NBacklog>& backlog = CoreHelper::Entities().pBacklog;
    ASSERT_TRUE(backlog);
    EXPECT_EQ(backlog->GetLines(), (std::vector<std::wstring>{L"Hello", L"You stay a while."}));
    ASSERT_TRUE(play.ReadOn(1, 2));
    EXPECT_EQ(backlog->GetLines(), (std::vector<std::wstring>{L"Hello", L"You stay a while.", L"It is quiet here."}));
}

// One reading of the sample serves every check here: reading it is what its tests spend their time on.
TEST(SampleGameSave, EveryTextWaitComesBackTheBacklogShowsTheLinesReadAndTheQuickKeysBringBackTheSecondLine)
{
    SamplePlay play;
    ASSERT_TRUE(play.Start()) << play.host.Log();

    // The sample takes no rollback points and turns drawing and input back on after a load only; a
    // game that rolls back does the same after a rollback.
    ASSERT_EQ(play.host.Run(L"event rollback after \"allowRender true | inputLock false\""), CommandResult::success);
    // At each wait: a rollback point as a game's script line takes it, the slot of that wait, then
    // the snapshot, so the three hold the same moment.
    std::vector<GameSnapshot> atWait;
    std::vector<std::wstring> points;
    // A load leaves the pointer where the player holds it: before each load it is put back where it
    // was at the wait.
    std::vector<CoreMath::Vector2f> pointer;
    const int last = static_cast<int>(kWaits.size()) - 1;
    std::optional<Image::Image2D> beforeTheEnd;
    ASSERT_TRUE(play.ReadToEnd(-1, [&](int k) {
        EXPECT_EQ(play.host.Run(L"rollback_point"), CommandResult::success);
        points.push_back(CGameStateMgr::GetInstance().RollbackCheckpoints().front().name);
        pointer.push_back(CInputMgr::GetInstance().GetMouseZavPosition());
        EXPECT_EQ(play.host.Run(L"save " + std::to_wstring(k + 1)), CommandResult::success);
        atWait.push_back(GameSnapshot::Take());
        if (k == last) {
            ExpectTheWheelShowsTheLinesReadSoFarAndHidesThemAgain(play);
            beforeTheEnd = Drawn(play);
        }
    }));
    ASSERT_EQ(atWait.size(), kWaits.size());
    ASSERT_TRUE(beforeTheEnd);
    ExpectTheClosingMoviePlaysToItsEnd(play, *beforeTheEnd);

    // Newest point first, as the backlog's jump buttons reach them: a rollback drops the newer ones.
    for (int k = last; k >= 0; --k) {
        CInputMgr::GetInstance().UpdateMouseZavPosition(pointer[k]);
        ASSERT_TRUE(CGameStateMgr::GetInstance().rollback_to_point(points[k]));
        play.Settle();
        EXPECT_TRUE(GameSnapshot::Same(atWait[k], GameSnapshot::Take())) << "rollback to the wait at \""
                                                                          << NHelper::ws2s(kWaits[k]) << "\"";
    }

    // Read to the end again, the quick save key pressed at the second line and the quick load key at
    // the third, then each slot loaded in turn.
    ASSERT_TRUE(play.ReadToEnd(0, [&](int k) {
        if (k == 1)
            play.Press(L"f5");
        else if (k == 2)
            ExpectTheQuickLoadBringsBackTheSecondLine(play);
    }));
    for (int k = 0; k <= last; ++k) {
        CInputMgr::GetInstance().UpdateMouseZavPosition(pointer[k]);
        ASSERT_EQ(play.host.Run(L"load " + std::to_wstring(k + 1)), CommandResult::success);
        play.Settle();
        EXPECT_TRUE(GameSnapshot::Same(atWait[k], GameSnapshot::Take())) << "slot of the wait at \""
                                                                          << NHelper::ws2s(kWaits[k]) << "\"";
    }
    EXPECT_EQ(play.host.LogCount("(error)"), 0) << play.host.Log();
}

}  // namespace
}  // namespace zav
