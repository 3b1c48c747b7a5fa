// The SDL application base on the offscreen driver: window and context creation, the loop's
// order, event translation and the window services.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "Platform/App/Application.h"
#include "Platform/Console.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Image/Image2D.h"
#include "Support/GlContext.h"
#include "Support/ScopedEnv.h"

using namespace zav;
using namespace zav::App;

namespace {

// Records every handler call as one line; the hooks let a test act inside a handler.
class ProbeApp : public Application {
public:
    // The handler calls in the order they came. Tests compare the whole list, so a handler that
    // runs twice, too late or not at all shows as a mismatch.
    std::vector<std::string> calls;
    std::vector<PointerEvent> presses;
    std::vector<PointerEvent> releases;
    std::vector<glm::vec2> moves;
    std::vector<glm::vec2> scrolls;
    std::vector<ViewportEvent> viewports;
    // Counted apart from calls, so the number survives the clearing that Iterate does and can span
    // several iterations.
    int exitEvents = 0;
    // The answer exitEvent gives. False lets a test see the loop go on after a quit.
    bool acceptExit = true;
    // Both hooks run after their call is noted and stay set until replaced, so a test sets them to
    // nullptr when later iterations must not act again.
    std::function<void()> onTick;
    std::function<void()> onDraw;
    // At the default of zero idleWait leaves no line, so tests that do not wait need not expect
    // one.
    std::chrono::nanoseconds wait{0};

protected:
    // Noted only when it waits.
    std::chrono::nanoseconds idleWait() override
    {
        if (wait.count() > 0)
            calls.push_back("wait");
        return wait;
    }
    void tickEvent() override
    {
        calls.push_back("tick");
        if (onTick)
            onTick();
    }
    void drawEvent() override
    {
        calls.push_back("draw");
        if (onDraw)
            onDraw();
    }
    void exitEvent(ExitEvent& event) override
    {
        ++exitEvents;
        calls.push_back("exit");
        // The answer travels back through the event, which is passed by reference.
        event.setAccepted(acceptExit);
    }
    void viewportEvent(ViewportEvent& event) override
    {
        calls.push_back("viewport");
        // Kept as a copy, so a test can look at the sizes after the iteration has returned.
        viewports.push_back(event);
    }
    void pointerPressEvent(PointerEvent& event) override
    {
        calls.push_back("press");
        event.setAccepted();
        presses.push_back(event);
    }
    void pointerReleaseEvent(PointerEvent& event) override
    {
        calls.push_back("release");
        releases.push_back(event);
    }
    void pointerMoveEvent(PointerMoveEvent& event) override
    {
        calls.push_back("move");
        moves.push_back(event.position());
    }
    void scrollEvent(ScrollEvent& event) override
    {
        calls.push_back("scroll");
        scrolls.push_back(event.offset());
    }
    // Key codes are noted in decimal: SDLK_a becomes "keydown 97" and SDLK_RETURN "keydown 13".
    void keyPressEvent(KeyEvent& event) override { calls.push_back("keydown " + std::to_string(event.key())); }
    void keyReleaseEvent(KeyEvent& event) override { calls.push_back("keyup " + std::to_string(event.key())); }
    void textInputEvent(TextInputEvent& event) override { calls.push_back("text " + std::string(event.text())); }
    void textEditingEvent(TextEditingEvent& event) override
    {
        // Text, start and length in that order, as in "edit ka 1 2".
        calls.push_back("edit " + std::string(event.text()) + " " + std::to_string(event.start()) + " " +
                        std::to_string(event.length()));
    }
    // Iterate recognises these lines by their "any " prefix, so the two must change together.
    void anyEvent(SDL_Event& event) override { calls.push_back("any " + std::to_string(event.type)); }
};

// Takes the event by value and SDL copies it into its queue, so a caller may alter its own event
// and push it again, as the touch test does. SDL_PushEvent answers 1 for a queued event, 0 for one
// a filter dropped and a negative number on failure, so anything but 1 fails the test. The ASSERT
// leaves this helper, not the test that called it.
void Push(SDL_Event event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

SDL_Event QuitEvent()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

// The state is derived from the type, so the two cannot disagree: SDL_KEYDOWN gives SDL_PRESSED,
// any other type SDL_RELEASED. The key is given by its key code alone, without a scancode.
SDL_Event KeyboardEvent(Uint32 type, SDL_Keycode key)
{
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

// The text lands in a fixed array inside the event. SDL_strlcpy cuts what does not fit and still
// ends it with a zero, so a long text would arrive shortened rather than overrun the event.
SDL_Event TextEvent(const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    return event;
}

// For the size events data1 is the width and data2 the height. Close and focus events carry
// neither, hence the defaults.
SDL_Event WindowEvent(Uint8 id, int data1 = 0, int data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// The id in which tells a real mouse from SDL's copy of a touch, marked SDL_TOUCH_MOUSEID. The
// default 0 counts as a real one.
SDL_Event MouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0)
{
    SDL_Event event{};
    event.type = type;
    event.button.which = which;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// Gives each test its own application with an open window of 320 x 180 and an emptied event queue.
// Tests that need a window of another configuration destroy app first and make their own ProbeApp.
class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Loads the GL driver once and keeps it resident, so LeakSanitizer does not report the
        // driver's own allocations after the video subsystem unloads it.
        zav::Test::GlContext keepDriverLoaded;
        ASSERT_TRUE(keepDriverLoaded.valid()) << keepDriverLoaded.error();
    }

    void SetUp() override
    {
        app = std::make_unique<ProbeApp>();
        ASSERT_TRUE(app->tryCreate(Configuration().setTitle("probe").setSize({320, 180}), GLConfiguration()));
        // Whatever the driver sent about the new window.
        SDL_PumpEvents();
        // The pump moves what the driver still holds into SDL's queue, where the flush can remove
        // it. Left there, those events would show up in the first iteration a test looks at.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // The calls of one iteration, without the raw-event lines.
    std::vector<std::string> Iterate(bool expectContinue = true)
    {
        // Cleared first, so the answer covers this iteration alone.
        app->calls.clear();
        // mainLoopIteration answers whether the loop should go on. A test that asks for an exit
        // passes false.
        EXPECT_EQ(app->mainLoopIteration(), expectContinue);
        std::vector<std::string> handled;
        // Each SDL event leaves a raw line besides that of its own handler. Tests about the
        // handlers leave those out; tests about the raw lines call mainLoopIteration themselves.
        for (const std::string& call : app->calls)
            if (!call.starts_with("any "))
                handled.push_back(call);
        return handled;
    }

    // Held by pointer so that a test can destroy the application, and its window with it, halfway
    // through.
    std::unique_ptr<ProbeApp> app;
};

using Calls = std::vector<std::string>;

TEST_F(AppTest, CreatesAGles3WindowOfTheConfiguredSize)
{
    EXPECT_NE(app->window(), nullptr);
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_TRUE(Gfx::Context::isVersionSupported(Gfx::Version::GLES300));
    // 0 is not the ES profile's value, so a query that fails and writes nothing cannot pass.
    int profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_ES);

    // The default framebuffer's real buffers: RGBA 8888, 24-bit depth, no stencil, one sample.
    struct Attribute {
        SDL_GLattr attribute;
        int bits;
    };
    for (const Attribute& expected : {Attribute{SDL_GL_RED_SIZE, 8}, Attribute{SDL_GL_GREEN_SIZE, 8},
                                      Attribute{SDL_GL_BLUE_SIZE, 8}, Attribute{SDL_GL_ALPHA_SIZE, 8},
                                      Attribute{SDL_GL_DEPTH_SIZE, 24}, Attribute{SDL_GL_STENCIL_SIZE, 0}}) {
        // No buffer has -1 bits. Were this to start at 0, a query that wrote nothing would pass
        // for the stencil size, where 0 is expected.
        int value = -1;
        ASSERT_EQ(SDL_GL_GetAttribute(expected.attribute, &value), 0) << SDL_GetError();
        EXPECT_EQ(value, expected.bits) << "attribute " << expected.attribute;
    }
    // Starts at -1 for the same reason: 0 is the expected answer and means no multisampling.
    GLint samples = -1;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);

    EXPECT_EQ(app->windowSize(), glm::ivec2(320, 180));
    EXPECT_EQ(app->framebufferSize(), glm::ivec2(320, 180));
    // Both sizes are 320 x 180, so the scaling is 320 / 320 and 180 / 180.
    EXPECT_EQ(app->dpiScaling(), glm::vec2(1.0f, 1.0f));
    // The default framebuffer is one global object, so creating the window has to give it the new
    // size as its viewport.
    EXPECT_EQ(Gfx::defaultFramebuffer.viewport(), CoreMath::Range2Di({0, 0}, {320, 180}));
    EXPECT_STREQ(SDL_GetWindowTitle(app->window()), "probe");
}

TEST_F(AppTest, AZeroSizeOpensTheLeastWindow)
{
    app.reset();
    ProbeApp probe;
    // Each axis is raised to at least 1, so a size of 0 x 0 opens a window of 1 x 1 and the
    // viewport follows the size really used.
    ASSERT_TRUE(probe.tryCreate(Configuration().setSize({0, 0}), GLConfiguration()));
    EXPECT_EQ(probe.windowSize(), glm::ivec2(1, 1));
    EXPECT_EQ(Gfx::defaultFramebuffer.viewport(), CoreMath::Range2Di({0, 0}, {1, 1}));
}

TEST_F(AppTest, WindowFlagsFollowTheConfiguration)
{
    app.reset();
    struct Case {
        bool resizable;
        bool borderless;
    };
    // All four combinations, so a flag that set or cleared the other one would be noticed.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        // Declared inside the loop, so each case's application is destroyed before the next one is
        // made.
        ProbeApp probe;
        ASSERT_TRUE(probe.tryCreate(Configuration()
                                        .setSize({64, 64})
                                        .setWindowFlag(WindowFlag::Resizable, c.resizable)
                                        .setWindowFlag(WindowFlag::Borderless, c.borderless),
                                    GLConfiguration()));
        const Uint32 flags = SDL_GetWindowFlags(probe.window());
        // On failure the two flags are printed side by side: 10 is resizable with a border, 01
        // borderless of fixed size.
        EXPECT_EQ((flags & SDL_WINDOW_RESIZABLE) != 0, c.resizable) << c.resizable << c.borderless;
        EXPECT_EQ((flags & SDL_WINDOW_BORDERLESS) != 0, c.borderless) << c.resizable << c.borderless;
    }
}

TEST_F(AppTest, FailedCreationLeavesNoWindowAndAllowsAnotherTry)
{
    std::ostringstream errors;
    {
        // Collects the error lines of both refusals, so their wording can be checked below and the
        // expected errors stay out of the test's output.
        Console::Redirect capture(Console::Channel::error, errors);
        // A second window is refused; the first stays.
        SDL_Window* first = app->window();
        EXPECT_FALSE(app->tryCreate(Configuration(), GLConfiguration()));
        EXPECT_EQ(app->window(), first);

        app.reset();
        ProbeApp probe;
        // No GL config of the driver has 64 samples per pixel.
        EXPECT_FALSE(probe.tryCreate(Configuration().setSize({64, 64}), GLConfiguration().setSampleCount(64)));
        EXPECT_EQ(probe.window(), nullptr);
        // A creation that fails at the window must not leave a context current either.
        EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
        // With no window there is nothing to set an interval for, and the call says so instead of
        // failing hard.
        EXPECT_FALSE(probe.setSwapInterval(0));
        // The same object succeeds now, so the failed try left nothing behind that would count as
        // an existing window.
        EXPECT_TRUE(probe.tryCreate(Configuration().setSize({64, 64}), GLConfiguration()));
    }
    // Searched for rather than compared whole, since other text, such as SDL's own reason, may
    // stand around it.
    EXPECT_NE(errors.str().find("App: the window exists already"), std::string::npos) << errors.str();
    EXPECT_NE(errors.str().find("App: SDL_CreateWindow failed"), std::string::npos) << errors.str();
}

TEST_F(AppTest, WithoutSdlNothingOpensAndTheServicesAnswerEmpty)
{
    app.reset();
    std::ostringstream errors;
    // SDL chooses its driver when the video subsystem starts. So app, which holds that subsystem,
    // has to go first, and the variable has to be set before tryCreate. Declared before probe, it
    // also outlives it.
    Testing::ScopedEnv driver("SDL_VIDEODRIVER", "no_such_driver");
    Console::Redirect capture(Console::Channel::error, errors);
    ProbeApp probe;
    EXPECT_FALSE(probe.tryCreate(Configuration(), GLConfiguration()));
    EXPECT_NE(errors.str().find("App: SDL_InitSubSystem failed"), std::string::npos) << errors.str();
    EXPECT_EQ(probe.window(), nullptr);
    EXPECT_EQ(probe.windowSize(), glm::ivec2(0, 0));
    EXPECT_EQ(probe.framebufferSize(), glm::ivec2(0, 0));
    // The scaling is 1 although both sizes are 0: an axis without a window size counts as
    // unscaled.
    EXPECT_EQ(probe.dpiScaling(), glm::vec2(1.0f, 1.0f));
    EXPECT_FALSE(probe.setSwapInterval(1));
    // These three calls give no result to check; they must simply return without a window to work
    // on.
    probe.setWindowSize({100, 100});
    probe.setWindowTitle("none");
    probe.swapBuffers();
    // The loop still runs and ends.
    probe.onTick = [&] { probe.exit(2); };
    // The first tick asks for the exit with code 2, and exec hands that code back.
    EXPECT_EQ(probe.exec(), 2);
}

TEST_F(AppTest, AnIterationHandlesEventsThenTicksThenDrawsOnlyWhenAsked)
{
    app->startTextInput();
    Push(KeyboardEvent(SDL_KEYDOWN, SDLK_a));
    Push(TextEvent("ab"));
    // Events come first and in the order they were pushed, then the tick. There is no draw, as
    // nothing asked for one.
    EXPECT_EQ(Iterate(), (Calls{"keydown 97", "text ab", "tick"}));

    // A redraw asked between iterations, or during the tick, draws after that iteration's tick.
    app->redraw();
    EXPECT_EQ(Iterate(), (Calls{"tick", "draw"}));
    // The draw used up the request, so without a new one the iteration only ticks.
    EXPECT_EQ(Iterate(), (Calls{"tick"}));
    app->onTick = [&] { app->redraw(); };
    EXPECT_EQ(Iterate(), (Calls{"tick", "draw"}));

    // A draw may ask for the next one.
    app->onTick = nullptr;
    // The request has to be cleared before the handler runs. Cleared afterwards, the one made here
    // would be lost and the second iteration below would only tick.
    app->onDraw = [&] { app->redraw(); };
    app->redraw();
    EXPECT_EQ(Iterate(), (Calls{"tick", "draw"}));
    EXPECT_EQ(Iterate(), (Calls{"tick", "draw"}));

    // Events pushed during the tick wait for the next iteration.
    app->onDraw = nullptr;
    bool pushed = false;
    app->onTick = [&] {
        // std::exchange answers the old value, so the first tick finds false and pushes the key,
        // and later ticks find true and push nothing.
        if (!std::exchange(pushed, true))
            Push(KeyboardEvent(SDL_KEYUP, SDLK_RETURN));
    };
    // This draw was asked for by the last drawEvent, before onDraw was taken away.
    EXPECT_EQ(Iterate(), (Calls{"tick", "draw"}));
    EXPECT_EQ(Iterate(), (Calls{"keyup 13", "tick"}));
}

TEST_F(AppTest, TheExitFlagIsCheckedBeforeTickAndBeforeDraw)
{
    // Asked during the events: neither tick nor draw.
    app->redraw();
    // A redraw is pending too, so the exit alone accounts for the missing draw.
    Push(QuitEvent());
    EXPECT_EQ(Iterate(false), (Calls{"exit"}));
    EXPECT_TRUE(app->isExitRequested());

    // Asked during the tick: no draw, although a redraw is pending.
    app.reset();
    // A new application, since app already has its exit requested. It never calls tryCreate: the
    // loop runs without a window.
    ProbeApp probe;
    probe.redraw();
    probe.onTick = [&] { probe.exit(5); };
    EXPECT_FALSE(probe.mainLoopIteration());
    EXPECT_EQ(probe.calls, (Calls{"tick"}));

    // Asked before the loop starts: the first iteration ends it.
    ProbeApp early;
    early.exit(3);
    EXPECT_EQ(early.exec(), 3);
    // Not even a tick, as the flag is looked at before the first one.
    EXPECT_EQ(early.calls, Calls{});
}

TEST_F(AppTest, ExecAnswersTheExitCode)
{
    int ticks = 0;
    app->onTick = [&] {
        app->redraw();
        if (++ticks == 3)
            app->exit(7);
    };
    EXPECT_EQ(app->exec(), 7);
    EXPECT_EQ(ticks, 3);
    // Ticks 1 and 2 are each followed by a draw. Tick 3 asks for a redraw and for the exit, and
    // the exit wins, which leaves 3 ticks and 2 draws.
    EXPECT_EQ(std::count(app->calls.begin(), app->calls.end(), "draw"), 2);
}

TEST_F(AppTest, OneQuitRaisesOneExitEventWhichMayRefuse)
{
    // The close button of the last window: a close window event, then the quit event.
    app->acceptExit = false;
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    Push(QuitEvent());
    // Two events but one exit: the close event raises none of its own, or the application would be
    // asked twice for one click. The tick shows that the refusal let the iteration go on.
    EXPECT_EQ(Iterate(), (Calls{"exit", "tick"}));
    EXPECT_EQ(app->exitEvents, 1);
    EXPECT_FALSE(app->isExitRequested());

    // Each request asks again; an accepted one ends the loop with code 0.
    app->acceptExit = true;
    Push(QuitEvent());
    EXPECT_EQ(app->exec(), 0);
    // One refused and one accepted request, counted over both halves of the test.
    EXPECT_EQ(app->exitEvents, 2);
}

TEST_F(AppTest, SigintAndSigtermBecomeOneExitEventEach)
{
    // Refused, so the same application is still running when the second signal comes.
    app->acceptExit = false;
    for (int signalNumber : {SIGINT, SIGTERM}) {
        app->exitEvents = 0;
        // The default action of both signals would end the process, so a handler has to be
        // installed by now. std::raise returns after that handler has run, so the request is
        // waiting when the iteration starts.
        ASSERT_EQ(std::raise(signalNumber), 0);
        EXPECT_EQ(Iterate(), (Calls{"exit", "tick"})) << signalNumber;
        EXPECT_EQ(app->exitEvents, 1) << signalNumber;
    }
}

TEST_F(AppTest, RawEventsReachAnyEventAfterTheirOwnHandler)
{
    app->startTextInput();
    Push(KeyboardEvent(SDL_KEYDOWN, SDLK_BACKSPACE));
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    // Iterate would drop the raw lines, so the iteration is run directly here.
    app->calls.clear();
    app->mainLoopIteration();
    // Both lines of one event come before anything of the next. The focus event has no handler of
    // its own in the probe and leaves the raw line alone.
    EXPECT_EQ(app->calls, (Calls{"keydown 8", "any " + std::to_string(SDL_KEYDOWN),
                                 "any " + std::to_string(SDL_WINDOWEVENT), "tick"}));
}

TEST_F(AppTest, KeysAndTextReachTheirHandlers)
{
    app->startTextInput();
    Push(KeyboardEvent(SDL_KEYDOWN, SDLK_RETURN));
    // The keypad's Enter keeps its own key code and is not reported as Return's 13.
    Push(KeyboardEvent(SDL_KEYUP, SDLK_KP_ENTER));
    // One character of three UTF-8 bytes, which must arrive unchanged.
    Push(TextEvent("\xe3\x81\x8b"));
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    SDL_strlcpy(editing.edit.text, "ka", sizeof editing.edit.text);
    // Start and length differ, so swapping them would show.
    editing.edit.start = 1;
    editing.edit.length = 2;
    Push(editing);
    EXPECT_EQ(Iterate(), (Calls{"keydown 13", "keyup " + std::to_string(SDLK_KP_ENTER), "text \xe3\x81\x8b",
                                "edit ka 1 2", "tick"}));
}

TEST_F(AppTest, PointerEventsCarryTheirPointerAndPosition)
{
    struct Case {
        Uint8 button;
        Pointer pointer;
    };
    // The two extra buttons are not dropped; both arrive as Pointer::Other.
    for (const Case& c : {Case{SDL_BUTTON_LEFT, Pointer::MouseLeft}, Case{SDL_BUTTON_MIDDLE, Pointer::MouseMiddle},
                          Case{SDL_BUTTON_RIGHT, Pointer::MouseRight}, Case{SDL_BUTTON_X1, Pointer::Other},
                          Case{SDL_BUTTON_X2, Pointer::Other}}) {
        // One application handles all five cases, so the records of the last one have to go.
        app->presses.clear();
        app->releases.clear();
        Push(MouseButton(SDL_MOUSEBUTTONDOWN, c.button, 12, 34));
        // Released elsewhere than pressed, so a release that repeated the press's position would
        // fail.
        Push(MouseButton(SDL_MOUSEBUTTONUP, c.button, 56, 78));
        EXPECT_EQ(Iterate(), (Calls{"press", "release", "tick"})) << int(c.button);
        ASSERT_EQ(app->presses.size(), 1u);
        ASSERT_EQ(app->releases.size(), 1u);
        EXPECT_EQ(app->presses[0].pointer(), c.pointer) << int(c.button);
        EXPECT_EQ(app->presses[0].position(), glm::vec2(12, 34));
        EXPECT_EQ(app->releases[0].pointer(), c.pointer) << int(c.button);
        EXPECT_EQ(app->releases[0].position(), glm::vec2(56, 78));
    }
}

TEST_F(AppTest, TouchesArriveAsFingersOnlyAndMovesCarryThePosition)
{
    // SDL's mouse copies of a touch are dropped; the finger events count, scaled to the window.
    Push(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, SDL_TOUCH_MOUSEID));
    SDL_Event motionCopy{};
    motionCopy.type = SDL_MOUSEMOTION;
    // Motion events carry the mouse id in a field of their own, so dropping the copies is checked
    // for motion as well as for buttons.
    motionCopy.motion.which = SDL_TOUCH_MOUSEID;
    Push(motionCopy);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    // SDL gives finger positions as fractions of the window: 0.5 of 320 is 160 and 0.25 of 180 is
    // 45.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    Push(finger);
    finger.type = SDL_FINGERMOTION;
    // The finger moves to 0.25 of 320, which is 80, and stays at 45 down the window.
    finger.tfinger.x = 0.25f;
    Push(finger);
    finger.type = SDL_FINGERUP;
    Push(finger);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // Mouse positions are in window units already and pass through unscaled.
    motion.motion.x = 7;
    motion.motion.y = 9;
    Push(motion);
    // The first three calls are the finger's and the second move is the mouse's. The two copies
    // left no call at all.
    EXPECT_EQ(Iterate(), (Calls{"press", "move", "release", "move", "tick"}));
    ASSERT_EQ(app->presses.size(), 1u);
    EXPECT_EQ(app->presses[0].pointer(), Pointer::Finger);
    EXPECT_EQ(app->presses[0].position(), glm::vec2(160, 45));
    EXPECT_EQ(app->releases.at(0).pointer(), Pointer::Finger);
    EXPECT_EQ(app->moves, (std::vector<glm::vec2>{{80, 45}, {7, 9}}));
}

TEST_F(AppTest, ScrollOffsetsKeepTheirFractionAndIgnoreNaturalScrolling)
{
    struct Case {
        float x, y;
        Uint32 direction;
        glm::vec2 offset;
    };
    for (const Case& c : {Case{0.0f, 0.5f, SDL_MOUSEWHEEL_NORMAL, {0.0f, 0.5f}},
                          Case{0.0f, -2.0f, SDL_MOUSEWHEEL_NORMAL, {0.0f, -2.0f}},
                          Case{1.0f, 1.0f, SDL_MOUSEWHEEL_FLIPPED, {-1.0f, -1.0f}}}) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        // The fraction is in the precise fields; the whole-number wheel fields beside them cannot
        // hold 0.5.
        wheel.wheel.preciseX = c.x;
        wheel.wheel.preciseY = c.y;
        // Flipped means that natural scrolling reversed the sign. The application reverses it
        // back, so 1, 1 arrives as -1, -1.
        wheel.wheel.direction = c.direction;
        Push(wheel);
    }
    // All three were queued beforehand, and one iteration handles them in order.
    EXPECT_EQ(Iterate(), (Calls{"scroll", "scroll", "scroll", "tick"}));
    EXPECT_EQ(app->scrolls, (std::vector<glm::vec2>{{0.0f, 0.5f}, {0.0f, -2.0f}, {-1.0f, -1.0f}}));
}

TEST_F(AppTest, SizeChangesRaiseViewportEvents)
{
    // The event's own size counts, so a resize the driver cannot make is seen as asked.
    Push(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1600, 800));
    // SDL sends both events for a resize from outside. One of them may raise the viewport event,
    // or a single resize would be handled twice.
    Push(WindowEvent(SDL_WINDOWEVENT_RESIZED, 1600, 800));
    EXPECT_EQ(Iterate(), (Calls{"viewport", "tick"}));
    ASSERT_EQ(app->viewports.size(), 1u);
    EXPECT_EQ(app->viewports[0].windowSize(), glm::ivec2(1600, 800));
    EXPECT_EQ(app->viewports[0].framebufferSize(), glm::ivec2(1600, 800));
    EXPECT_EQ(app->viewports[0].dpiScaling(), glm::vec2(1.0f, 1.0f));

    // A size set by the program comes back as an event too.
    app->viewports.clear();
    app->setWindowSize({400, 300});
    // The new size holds at once, before the event about it has been handled.
    EXPECT_EQ(app->windowSize(), glm::ivec2(400, 300));
    EXPECT_EQ(app->framebufferSize(), glm::ivec2(400, 300));
    EXPECT_EQ(Iterate(), (Calls{"viewport", "tick"}));
    ASSERT_EQ(app->viewports.size(), 1u);
    EXPECT_EQ(app->viewports[0].windowSize(), glm::ivec2(400, 300));
}

TEST(AppDpiScaling, IsFramebufferOverWindowAndScalesLogicalSizes)
{
    EXPECT_EQ(Application::dpiScalingOf({800, 600}, {1600, 1200}), glm::vec2(2.0f, 2.0f));
    // Each axis is divided by itself: 1280 / 1024 is 1.25 and 768 / 768 is 1.
    EXPECT_EQ(Application::dpiScalingOf({1024, 768}, {1280, 768}), glm::vec2(1.25f, 1.0f));
    // No window size yet: no scaling rather than a division by zero.
    EXPECT_EQ(Application::dpiScalingOf({0, 0}, {0, 0}), glm::vec2(1.0f, 1.0f));
    // The axis without a size falls back to 1, while the other is still worked out: 900 / 600 is
    // 1.5.
    EXPECT_EQ(Application::dpiScalingOf({0, 600}, {0, 900}), glm::vec2(1.0f, 1.5f));

    struct Case {
        glm::ivec2 logical;
        glm::vec2 dpi;
        glm::ivec2 pixels;
    };
    // In the third case 1279 x 1.5 is 1918.5 and 3 x 1.5 is 4.5. Both give the lower whole number;
    // rounding halves up would give 1919 and 5.
    for (const Case& c : {Case{{1280, 720}, {1.0f, 1.0f}, {1280, 720}}, Case{{1280, 720}, {1.25f, 1.25f}, {1600, 900}},
                          Case{{1279, 3}, {1.5f, 1.5f}, {1918, 4}}, Case{{0, 0}, {2.0f, 2.0f}, {0, 0}}}) {
        EXPECT_EQ(Application::scaledSize(c.logical, c.dpi), c.pixels) << c.logical.x << "x" << c.logical.y;
    }
}

TEST_F(AppTest, ARepeatedCursorOrTitleLeavesTheWindowAsItIsAndAChangeReachesIt)
{
    // As an earlier window may have left it: the first cursor asked for is applied, whatever it is.
    SDL_ShowCursor(SDL_DISABLE);
    // The remembered cursor must not start out as Arrow, or this first call would be skipped as a
    // repeat and the cursor would stay hidden.
    app->setCursor(Cursor::Arrow);
    // SDL_QUERY reads the state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    app->setCursor(Cursor::Hidden);
    app->setCursor(Cursor::Hidden);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // A change after a repeated call still has to get through.
    app->setCursor(Cursor::Arrow);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    app->setWindowTitle("one");
    app->setWindowTitle("one");
    EXPECT_STREQ(SDL_GetWindowTitle(app->window()), "one");
    app->setWindowTitle("two");
    EXPECT_STREQ(SDL_GetWindowTitle(app->window()), "two");
}

TEST_F(AppTest, CursorTitleIconAndTextInputServices)
{
    app->setCursor(Cursor::Hidden);
    EXPECT_EQ(app->cursor(), Cursor::Hidden);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    app->setCursor(Cursor::Arrow);
    EXPECT_EQ(app->cursor(), Cursor::Arrow);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    app->setWindowTitle("Zavren \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88");
    EXPECT_STREQ(SDL_GetWindowTitle(app->window()), "Zavren \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88");

    app->startTextInput();
    EXPECT_TRUE(app->isTextInputActive());
    app->stopTextInput();
    EXPECT_FALSE(app->isTextInputActive());

    app->swapBuffers();
    // True with a window and its context; the same call answers false in the tests that have none.
    EXPECT_TRUE(app->setSwapInterval(0));

    // 2 x 2 pixels of 4 bytes make the 16 bytes.
    const Image::Image2D icon(Image::PixelStorage(4), Image::PixelFormat::RGBA8, {2, 2},
                              std::vector<std::uint8_t>(16, 0xff));
    EXPECT_TRUE(app->setWindowIcon(icon));
    std::ostringstream errors;
    {
        Console::Redirect capture(Console::Channel::error, errors);
        // 2 x 2 pixels of 3 bytes make 12. The size is fine, so the format alone gets it refused.
        const Image::Image2D rgb(Image::PixelStorage(1), Image::PixelFormat::RGB8, {2, 2},
                                 std::vector<std::uint8_t>(12, 0xff));
        EXPECT_FALSE(app->setWindowIcon(rgb));
        // The default image has no pixels and is refused as empty.
        EXPECT_FALSE(app->setWindowIcon(Image::Image2D()));
    }
    // This is the line about the RGB image, as the 2 x 2 shows.
    EXPECT_NE(errors.str().find("App: the window icon must be a non-empty RGBA8 image, got format 3 of 2 x 2"),
              std::string::npos)
        << errors.str();
}

TEST_F(AppTest, AnIdleWaitEndsWithTheFirstEventWhichIsHandledBeforeTheTick)
{
    // Cut to a second; the queued event ends it at once, and is not lost.
    app->wait = std::chrono::hours(1);
    Push(KeyboardEvent(SDL_KEYDOWN, SDLK_a));
    Push(KeyboardEvent(SDL_KEYUP, SDLK_a));
    app->calls.clear();
    app->mainLoopIteration();
    // The wait is asked for first. The event that ends it is handled before the one queued behind
    // it, and both before the tick.
    EXPECT_EQ(app->calls, (Calls{"wait", "keydown 97", "any " + std::to_string(SDL_KEYDOWN), "keyup 97",
                                 "any " + std::to_string(SDL_KEYUP), "tick"}));
}

TEST_F(AppTest, OnlyASwapCountsAsAPresentedFrame)
{
    app->onTick = [this] { app->redraw(); };
    app->onDraw = [this] { app->swapBuffers(); };
    Iterate();
    Iterate();
    // Each of the two iterations draws once and swaps once.
    EXPECT_EQ(app->presentedFrames(), 2u);
    app->onDraw = nullptr;
    Iterate();
    // The third iteration still draws, since the tick asks for it, but without a swap the count
    // stays at 2.
    EXPECT_EQ(app->presentedFrames(), 2u);
}

TEST_F(AppTest, TheMinimalLoopPeriodStretchesAnIteration)
{
    EXPECT_EQ(app->minimalLoopPeriod(), std::chrono::milliseconds(0));
    app->setMinimalLoopPeriod(std::chrono::milliseconds(30));
    // The steady clock does not jump when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    app->mainLoopIteration();
    // Only the lower bound is checked, since a busy machine may take longer than 30 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

}  // namespace
