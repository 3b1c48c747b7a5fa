// Key bindings across a load or a rollback started by a key, on the player's shell: a binding
// fires only on a press of its key made after the load. A program of its own: its games load slots
// and roll back, which the other shell tests do not expect.
#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "App/SDL/App.h"
#include "App/SDL/ShellTest.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/MonotonicClock.h"
#include "Support/FakeClock.h"
#include "Support/LogCapture.h"
#include "Support/TempGameDir.h"

namespace zav::Testing {
namespace {

// How the reader asks for the load or the rollback after the save.
enum class Start { f9, wheelUp };

struct KeyCase {
    const char* name;
    // The row's own bindings; every row also reads on with a left click.
    const char* bindings;
    Start start;
    // The line the box shows once the load or the rollback is done.
    const wchar_t* shownAfter;
    // Saves logged by the end, to a slot or in memory.
    int savesLogged;
};

void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.name; }

class ShellKeysAfterLoadTest : public ShellTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    // One frame of the player: the pushed events, the update steps that are due and a draw.
    static void Frames(int count)
    {
        auto* clock = dynamic_cast<FakeClock*>(&CoreUtility::MonotonicClock::Get());
        ASSERT_NE(clock, nullptr);
        for (int i = 0; i < count; ++i) {
            clock->AdvanceMs(17.0);
            ASSERT_TRUE(Shell().mainLoopIteration());
        }
    }
    // Files come from the loader's worker: frames, with real time between them, until done holds.
    static bool FramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frames(1);
        }
        return true;
    }
    // Down, held for some frames, then up.
    static void PressKey(SDL_Keycode key, int heldFrames = 1)
    {
        Push(Key(SDL_KEYDOWN, key));
        Frames(heldFrames);
        Push(Key(SDL_KEYUP, key));
        Frames(2);
    }
    static void Click()
    {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = SDL_GetWindowID(Shell().window());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = SDL_PRESSED;
        event.button.clicks = 1;
        event.button.x = 100;
        event.button.y = 100;
        Push(event);
        Frames(1);
        event.type = SDL_MOUSEBUTTONUP;
        event.button.state = SDL_RELEASED;
        Push(event);
        Frames(2);
    }
    static void WheelUp()
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = SDL_GetWindowID(Shell().window());
        event.wheel.y = 1;
        event.wheel.preciseY = 1.0f;
        Push(event);
        Frames(3);
    }

    static std::wstring Shown(const std::wstring& box)
    {
        const auto found = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(box));
        return found ? found->getDisplayedText() : std::wstring(L"<no box>");
    }
    // The line whole in the box, and the flow over.
    static bool ShowsWhole(const std::wstring& box, const std::wstring& text)
    {
        if (!FramesUntil([&] { return Shown(box) == text; }))
            return false;
        Frames(30);
        return true;
    }
    int Count(const std::string& text)
    {
        CLogMgr::GetInstance().RunOnWorkerForTests([] {}, true);
        return _log.Count(text);
    }
    // Bindings that fired: the lines their SystemLog wrote, not the echoes of the lines.
    int Fired(const std::string& marker = {}) { return Count("\nbound: " + marker); }

    LogCapture _log;
};

TEST_P(ShellKeysAfterLoadTest, NoBindingFiresUntilItsKeyIsPressedAgain)
{
    const KeyCase& row = GetParam();
    // A script and a box of its own per row: the scene keeps the earlier rows' objects.
    const std::string box = std::string("box_") + row.name;
    const std::wstring wbox(box.begin(), box.end());
    const std::string script = std::string("keys_") + row.name + ".txt";
    // Every binding logs "bound: " and its key when it fires.
    Game().Write("Data/Scripts/" + script,
                 "keyTriggerReset\n"
                 "textbox " + box + " 10 10 81 300 100 DejaVuSans.ttf 16\n"
                 "useTextbox " + box + "\n"
                 "keyDown l.click \"SystemLog \\\"bound: click down\\\" | continueRead\"\n"
                 "keyUp l.click \"SystemLog \\\"bound: click up\\\"\"\n"
                 "keyUp f5 \"SystemLog \\\"bound: f5 up\\\"\"\n" +
                 row.bindings +
                 "event load after \"allowRender true | inputLock false\"\n"
                 "event rollback after \"allowRender true | inputLock false\"\n"
                 "\"One\\w\n"
                 "\"Two\\w\n"
                 "\"Three\\w\n");
    Parser* main = CParserMgr::GetInstance().MainParser();
    ASSERT_NE(main, nullptr);
    const std::wstring jump = L"jump " + std::wstring(script.begin(), script.end());
    ASSERT_TRUE(FramesUntil([&] {
        return ParseHandler::ParseCmdLine(main->unique_id, ParseHandler::ParseInfo::CreateFromLine(jump))
               != CommandResult::async_resource_loading;
    }));
    ASSERT_TRUE(ShowsWhole(wbox, L"One")) << NHelper::ws2s(Shown(wbox));

    PressKey(SDLK_F5);
    ASSERT_EQ(Fired("f5 down"), 1) << _log.Text();
    Click();
    ASSERT_TRUE(ShowsWhole(wbox, L"Two"));
    Click();
    ASSERT_TRUE(ShowsWhole(wbox, L"Three"));

    const int bound = Fired();
    // The key that asks is held while the load runs and let go after it.
    if (row.start == Start::f9)
        PressKey(SDLK_F9, 4);
    else
        WheelUp();
    ASSERT_TRUE(FramesUntil([&] { return Count("LOAD COMPLETE") == 1; })) << _log.Text();
    Frames(60);
    EXPECT_EQ(Count("LOAD COMPLETE"), 1);
    // Only the binding that asked for the load.
    EXPECT_EQ(Fired(), bound + 1) << _log.Text();
    EXPECT_EQ(Shown(wbox), row.shownAfter);

    // A press after the load is one press: one save, one release.
    PressKey(SDLK_F5);
    Frames(10);
    EXPECT_EQ(Fired("f5 down"), 2);
    EXPECT_EQ(Fired(), bound + 3) << _log.Text();
    EXPECT_EQ(Count("\nSAVE STARTED"), row.savesLogged);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShellKeysAfterLoadTest,
    ::testing::Values(
        KeyCase{"SlotKeys",
                "keyDown f5 \"SystemLog \\\"bound: f5 down\\\" | save 1\"\n"
                "keyDown f9 \"SystemLog \\\"bound: f9 down\\\" | load 1\"\n",
                Start::f9, L"One", 2},
        // The sample game's quick-slot bindings.
        KeyCase{"QuickSlotKeys",
                "keyDown f5 \"SystemLog \\\"bound: f5 down\\\" | quickSave 320 180\"\n"
                "keyDown f9 \"SystemLog \\\"bound: f9 down\\\" | quickLoad\"\n",
                Start::f9, L"One", 2},
        // Each text wait adds a rollback point, which is a save in memory.
        KeyCase{"RollbackByWheel",
                "rollback_point_AutoAdd 1\n"
                "keyDown f5 \"SystemLog \\\"bound: f5 down\\\" | save 1\"\n"
                "keyDown wheel.up \"SystemLog \\\"bound: wheel.up down\\\" | rollback\"\n",
                Start::wheelUp, L"Two", 6}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zav::Testing
