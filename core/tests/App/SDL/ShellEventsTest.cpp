// Window and input events pushed into SDL's queue and handled by one loop iteration of the shell.
#include <SDL.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "App/SDL/App.h"
#include "App/SDL/ShellTest.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/90.Utility/MonotonicClock.h"
#include "Support/CheckCapture.h"
#include "Support/FakeClock.h"

namespace zav::Testing {
namespace {

// One engine serves all the tests of the process, so this fixture puts back what its tests change:
// the window variables, the held keys and the layer manager's enabled flag. Tests push SDL events,
// call Iterate to have them handled, then read the engine's state.
class ShellEventsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A skip or a failed assertion in the base SetUp only returns from that function, so it
        // has to be asked for here before the engine is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Scripts stay put while the loop runs, and the input frame changes only when a test says.
        CVNLayerMgr::GetInstance()._enabled = false;
        CoreVariables& core = CoreHelper::CoreVars();
        // The list is matched to the fields of Saved by position: mode, size, adjustable, free
        // ratio. Reorder both together.
        _saved = {core.window_mode, core.window_size, core.window_size_adjustable, core.window_size_allow_free_ratio};
        NextInputFrame();
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp skipped or failed, and the manager may not
        // exist then.
        if (!CVNLayerMgr::Exists())
            return;
        CVNLayerMgr::GetInstance()._enabled = true;
        CoreVariables& core = CoreHelper::CoreVars();
        core.window_mode = _saved.mode;
        core.window_size = _saved.size;
        core.window_size_adjustable = _saved.adjustable;
        core.window_size_allow_free_ratio = _saved.freeRatio;
        // A key left pressed by one test would still be down for the next one on the same engine.
        CInputMgr::GetInstance().ReleaseAllKeys();
        NextInputFrame();
    }

    // Handles the pushed events, and what they raise (a resize raises another).
    static void Iterate()
    {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Shell().mainLoopIteration());
    }
    // Ends the current input frame before starting the next, so that presses around this call fall
    // into different frames.
    static void NextInputFrame()
    {
        CInputMgr::GetInstance().EndFrame();
        CInputMgr::GetInstance().StartFrame();
    }
    // Builds the event with the shell's own window ID, as SDL would send it. For a size change
    // data1 is the new width and data2 the new height; other events here leave both at 0.
    static SDL_Event WindowEvent(Uint8 id, int data1 = 0, int data2 = 0)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(Shell().window());
        event.window.event = id;
        event.window.data1 = data1;
        event.window.data2 = data2;
        return event;
    }
    // The key's raw flag as the window events left it; up when it never changed.
    static TriggerKeyState Raw(const std::wstring& key)
    {
        const auto& table = CInputMgr::GetInstance().GetKeyUpdateTable();
        const auto found = table.find(key);
        return found == table.end() ? TriggerKeyState::up : found->second.raw;
    }

private:
    struct Saved {
        uint8_t mode;
        CoreMath::Vector2i size;
        bool adjustable;
        bool freeRatio;
    } _saved{};
};

// One drag: the settings before it, the size SDL reports, and what must remain afterwards. The
// last two fields differ where the shell leaves the window alone: in NotWindowed the stored size
// stays 1280 by 720 while the window stays 1000 by 500.
struct ViewportCase {
    const char* name;
    uint8_t windowMode;
    CoreMath::Vector2i wanted;
    bool adjustable;
    glm::ivec2 resizedTo;
    // The stored size and the window's size afterwards.
    CoreMath::Vector2i stored;
    glm::ivec2 window;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const ViewportCase& param, std::ostream* out) { *out << param.name; }

class ShellViewportTest : public ShellEventsTest, public ::testing::WithParamInterface<ViewportCase> {};

TEST_P(ShellViewportTest, KeepsTheWantedSizeAndRatio)
{
    const ViewportCase& param = GetParam();
    // Where the window stands before the drag; a mode other than windowed leaves it there.
    CoreVariables& core = CoreHelper::CoreVars();
    // Mode 3 lets the window take 1000 by 500 without being corrected to a ratio. Iterate then
    // uses up the events of this resize, so they cannot be handled later under the case's own
    // settings.
    core.window_mode = 3;
    Shell().setWindowSize({1000, 500});
    Iterate();
    core.window_mode = param.windowMode;
    core.window_size = param.wanted;
    core.window_size_adjustable = param.adjustable;
    core.window_size_allow_free_ratio = false;

    CheckCapture capture;
    // Only the event is pushed; the window itself has not been resized. A case that expects
    // another size than 1000 by 500 therefore passes only if the shell set that size itself.
    Push(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, param.resizedTo.x, param.resizedTo.y));
    Iterate();
    EXPECT_EQ(core.window_size.x(), param.stored.x());
    EXPECT_EQ(core.window_size.y(), param.stored.y());
    EXPECT_EQ(Shell().windowSize(), param.window);
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

// The wanted 1280 by 720 is 16:9. A width of 1600 gives a height of 1600 * 720 / 1280 = 900, and a
// height of 900 gives a width of 900 * 1280 / 720 = 1600, so both drags end at 1600 by 900.
// Without adjusting, the window goes back to the wanted size.
INSTANTIATE_TEST_SUITE_P(
    Drags, ShellViewportTest,
    ::testing::Values(ViewportCase{"WidthDragged", 1, {1280, 720}, true, {1600, 800}, {1600, 900}, {1600, 900}},
                      ViewportCase{"HeightDragged", 1, {1280, 720}, true, {1280, 900}, {1600, 900}, {1600, 900}},
                      ViewportCase{"NotAdjustable", 1, {1280, 720}, false, {1600, 800}, {1280, 720}, {1280, 720}},
                      ViewportCase{"NotWindowed", 3, {1280, 720}, true, {1600, 800}, {1280, 720}, {1000, 500}},
                      // No wanted size yet: nothing to keep, and no division by zero.
                      ViewportCase{"NoWantedSize", 1, {0, 0}, true, {1600, 800}, {0, 0}, {1000, 500}}),
    [](const ::testing::TestParamInfo<ViewportCase>& info) { return std::string(info.param.name); });

TEST_F(ShellEventsTest, TheWheelPressesItsKeyFromAWholeStepOn)
{
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // The integer field wheel.y stays 0, so the delta can only come from preciseY. Half a step
    // gives 0 and presses neither key; -2.0 gives -2 and presses "wheel.down".
    wheel.wheel.preciseY = 0.5f;
    Push(wheel);
    Iterate();
    EXPECT_EQ(CInputMgr::GetInstance().GetWheelDelta(), 0);
    EXPECT_EQ(Raw(L"wheel.up"), TriggerKeyState::up);
    EXPECT_EQ(Raw(L"wheel.down"), TriggerKeyState::up);

    wheel.wheel.preciseY = -2.0f;
    Push(wheel);
    Iterate();
    EXPECT_EQ(CInputMgr::GetInstance().GetWheelDelta(), -2);
    EXPECT_EQ(Raw(L"wheel.down"), TriggerKeyState::down);
}

TEST_F(ShellEventsTest, ATouchMovesThePointerButClicksNothing)
{
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    // SDL gives finger positions as fractions of the window, from 0 to 1. In a window of 320 by
    // 180 the middle is pixel 160, 90; an odd size is rounded down.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.5f;
    Push(finger);
    Iterate();
    const glm::ivec2 size = Shell().windowSize();
    EXPECT_EQ(CInputMgr::GetInstance()._mouse_zav_position.x(), std::floor(0.5f * static_cast<float>(size.x)));
    EXPECT_EQ(CInputMgr::GetInstance()._mouse_zav_position.y(), std::floor(0.5f * static_cast<float>(size.y)));
    EXPECT_EQ(Raw(L"l.click"), TriggerKeyState::up);
}

TEST_F(ShellEventsTest, LosingTheFocusReleasesHeldKeys)
{
    Push(Key(SDL_KEYDOWN, SDLK_a));
    Iterate();
    // Makes sure the key was really held; without this the last check would pass even if the press
    // had been lost.
    ASSERT_EQ(Raw(L"a"), TriggerKeyState::down);
    // A window without the focus gets no key-up event, so a key held at that moment would
    // otherwise stay down.
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Iterate();
    EXPECT_EQ(Raw(L"a"), TriggerKeyState::up);
}

TEST_F(ShellEventsTest, ADisplayChangeTakesTheNewRateAndARateOfZeroIsSixtyHertz)
{
    // Starts from 30 Hz, about 33.3 ms a frame, so the 16.67 ms expected at the end must come from
    // the event and not from an earlier setting.
    CTimeMgr::GetInstance().SetDisplayRefreshRate(30);
    SDL_Event display{};
    display.type = SDL_DISPLAYEVENT;
    display.display.event = SDL_DISPLAYEVENT_ORIENTATION;
    Push(display);
    Iterate();
    // The offscreen display reports no rate.
    EXPECT_NEAR(CTimeMgr::GetInstance().GetDisplayLapseMs(), 1000.0 / 60.0, 0.01);
}

TEST_F(ShellEventsTest, AnExposedOrResizedWindowIsDrawnAgainFromRest)
{
    // The test has to move time by hand, which works only if the engine's clock is the fixture's
    // fake one.
    auto* clock = dynamic_cast<FakeClock*>(&CoreUtility::MonotonicClock::Get());
    ASSERT_NE(clock, nullptr);
    // Iterations a render period apart, so each may draw; the presented frames they made.
    const auto presentedIn = [clock](int iterations) {
        const std::uint64_t before = Shell().presentedFrames();
        for (int i = 0; i < iterations; ++i) {
            // Just over the 16.67 ms of a frame at 60 Hz, so the frame limit does not hold back a
            // draw.
            clock->AdvanceMs(17.0);
            EXPECT_TRUE(Shell().mainLoopIteration());
        }
        return Shell().presentedFrames() - before;
    };
    const glm::ivec2 size = Shell().windowSize();
    for (const Uint8 id : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        SCOPED_TRACE(static_cast<int>(id));
        // Ten iterations let drawing still due from earlier events run out. The next sixty, about
        // a second of fake time, must then present nothing, or the single frame counted after the
        // event would prove nothing.
        presentedIn(10);
        EXPECT_EQ(presentedIn(60), 0u);
        // The same size: only the event asks for the picture again.
        Push(WindowEvent(id, size.x, size.y));
        EXPECT_EQ(presentedIn(1), 1u);
    }
}

// The main script waits for typed text into the current text box.
class ShellTextInputTest : public ShellEventsTest {
protected:
    void SetUp() override
    {
        ShellEventsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A box of its own per test: the scene keeps the earlier ones.
        static int s_boxes = 0;
        // The counter is static and so outlives the fixture object, which googletest makes anew
        // for each test: the names run input_box_1, input_box_2 and so on.
        const std::wstring name = L"input_box_" + std::to_wstring(++s_boxes);
        _box = std::make_shared<NTextbox>(NType::textbox, name);
        ASSERT_TRUE(_box->GetState().loadFontFromFile(L"DejaVuSans.ttf"));
        _box->GetState().getCurFaceInfo().setCharacterSize(24);
        ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(_box));
        // The current box is looked up by name, so the box must be among the entities first; the
        // next line checks that the lookup finds this very object.
        CoreHelper::SysVars().curUseTextboxName.setCurVal(name);
        ASSERT_EQ(CoreHelper::SysVars().GetCurrentScreenspaceObj(), _box);
        // Waiting for text has two halves, the parser's state and the shell's text input. Both are
        // started here, and Enter must end both.
        Main().setParserState(ParserState::WAIT_TEXTINPUT);
        Shell().startTextInput();
    }
    void TearDown() override
    {
        // The main parser is shared, so one left waiting for text would carry the wait into the
        // next test. The base TearDown comes last, since it is what enables the layer manager
        // again.
        if (CParserMgr::Exists() && CParserMgr::GetInstance().MainParser())
            Main().setParserState(ParserState::PARSE_CONT);
        if (CoreHelper::SysVars_Exists())
            CoreHelper::SysVars().curUseTextboxName.setCurVal(L"");
        ShellEventsTest::TearDown();
    }

    static Parser& Main() { return *CParserMgr::GetInstance().MainParser(); }
    std::wstring Text() const { return _box->GetState().getString(); }
    static void Type(const char* utf8)
    {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        // The event holds its text in a fixed array; a longer string is cut to fit and still ends
        // in a null.
        SDL_strlcpy(text.text.text, utf8, sizeof(text.text.text));
        Push(text);
    }
    static void Compose(const char* utf8)
    {
        SDL_Event edit{};
        edit.type = SDL_TEXTEDITING;
        SDL_strlcpy(edit.edit.text, utf8, sizeof(edit.edit.text));
        // Counted in characters, not bytes: a kana takes three bytes in UTF-8 but counts as 1.
        edit.edit.length = static_cast<Sint32>(SDL_utf8strlen(utf8));
        Push(edit);
    }
    // One key, pressed and released in an input frame of its own.
    static void Tap(SDL_Keycode key)
    {
        // Gives the press a fresh frame, so that in two Taps of the same key the second press does
        // not share a frame with the first release.
        NextInputFrame();
        Push(Key(SDL_KEYDOWN, key));
        Iterate();
        NextInputFrame();
        Push(Key(SDL_KEYUP, key));
        Iterate();
    }

    std::shared_ptr<NTextbox> _box;
};

TEST_F(ShellTextInputTest, TypedLettersAppendBackspaceRemovesAndEnterEndsTheWait)
{
    CheckCapture capture;
    // Both letters are queued before the loop runs, so the text "ab" also shows that neither is
    // lost and their order is kept.
    Type("a");
    Type("b");
    Iterate();
    EXPECT_EQ(Text(), L"ab");
    Tap(SDLK_BACKSPACE);
    EXPECT_EQ(Text(), L"a");
    EXPECT_EQ(Main().getParserState(), ParserState::WAIT_TEXTINPUT);
    Tap(SDLK_RETURN);
    EXPECT_EQ(Main().getParserState(), ParserState::PARSE_CONT);
    EXPECT_FALSE(Shell().isTextInputActive());
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

TEST_F(ShellTextInputTest, ACompositionShowsItsPreviewAndLeavesTheCommittedText)
{
    CheckCapture capture;
    Type("x");
    Compose("k");
    Iterate();
    EXPECT_EQ(Text(), L"xk");
    // Each preview replaces the last one: after "xk" this gives "xka", not "xkka".
    Compose("ka");
    Iterate();
    EXPECT_EQ(Text(), L"xka");
    // The commit, the UTF-8 bytes of U+304B, takes the place of the preview "ka" and leaves the
    // earlier "x". One backspace then removes the whole character, not one of its bytes.
    Type("\xE3\x81\x8B");
    Iterate();
    EXPECT_EQ(Text(), L"x\u304B");
    Tap(SDLK_BACKSPACE);
    EXPECT_EQ(Text(), L"x");
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

TEST_F(ShellTextInputTest, BackspaceOnAnEmptyBoxDoesNothing)
{
    CheckCapture capture;
    // Pressed twice, so that a position moved back on each press would have gone below the start
    // by now.
    Tap(SDLK_BACKSPACE);
    Tap(SDLK_BACKSPACE);
    EXPECT_EQ(Text(), L"");
    // The composition mark stayed at 0: a composition starts at the box's start.
    Compose("k");
    Iterate();
    Type("\xE3\x81\x8B");
    Iterate();
    EXPECT_EQ(Text(), L"\u304B");
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
}

}  // namespace
}  // namespace zav::Testing
