// The SDL application base of the player: one window with a GLES 3.0 context, the event loop
// that drives tick and draw, and the window services. Subclasses override the event handlers.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <SDL_events.h>
#include <glm/vec2.hpp>

#include "Platform/App/Configuration.h"
#include "Platform/App/ExitEvent.h"
#include "Platform/App/GLConfiguration.h"
#include "Platform/App/KeyEvent.h"
#include "Platform/App/PointerEvent.h"
#include "Platform/App/PointerMoveEvent.h"
#include "Platform/App/ScrollEvent.h"
#include "Platform/App/TextEditingEvent.h"
#include "Platform/App/TextInputEvent.h"
#include "Platform/App/ViewportEvent.h"
#include "Platform/Image/ImageView2D.h"

struct SDL_Window;

namespace zav::App {

enum class Cursor {
    Arrow,
    Hidden,
};

class Application {
public:
    // Initialises SDL's video and event subsystems; no window yet. A failure is one line on the
    // error channel, and tryCreate then answers false.
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Opens the window and its GL context, makes the context current and sets the window
    // framebuffer's viewport. False, with one line on the error channel and nothing left open,
    // when SDL is not up, a window exists already, or the window or context cannot be made.
    bool tryCreate(const Configuration& configuration, const GLConfiguration& glConfiguration);

    // Runs loop iterations until exit is asked for; answers the exit code.
    int exec();
    // One iteration: while idleWait answers a wait, the first event or the end of the wait; then
    // every pending event, then tick, then draw when a redraw was asked for. The exit flag is
    // checked before tick and before draw. False once the loop should end.
    bool mainLoopIteration();
    // The loop ends after the current iteration (at once, before tick and draw, when asked
    // from an event handler) and exec answers the code.
    void exit(int exitCode = 0);
    bool isExitRequested() const { return _exitRequested; }
    // The next iteration calls drawEvent.
    void redraw() { _redrawRequested = true; }
    // Each iteration lasts at least this long; 0 never sleeps.
    std::chrono::milliseconds minimalLoopPeriod() const { return _minimalLoopPeriod; }
    void setMinimalLoopPeriod(std::chrono::milliseconds period) { _minimalLoopPeriod = period; }

    // Presents the back buffer.
    void swapBuffers();
    // The frames presented so far.
    std::uint64_t presentedFrames() const { return _presentedFrames; }
    // 1 waits for the display's vertical sync, 0 does not; answers whether SDL accepted it.
    bool setSwapInterval(int interval);

    // In the window system's units; (0, 0) without a window.
    glm::ivec2 windowSize() const;
    // In pixels; (0, 0) without a window.
    glm::ivec2 framebufferSize() const;
    // Framebuffer size divided by window size; 1 without a window.
    glm::vec2 dpiScaling() const;
    // Sizes the window to the logical size times the DPI scaling.
    void setWindowSize(glm::ivec2 logicalSize);
    void setWindowTitle(std::string_view utf8Title);
    // An RGBA8 image (storage bottom row first, as the Image layer keeps it). False, with one
    // line on the error channel, for another format, an empty image or no window.
    bool setWindowIcon(const Image::ImageView2D& image);
    Cursor cursor() const { return _cursor; }
    void setCursor(Cursor cursor);
    // Text and composition events arrive only while text input is on.
    void startTextInput();
    void stopTextInput();
    bool isTextInputActive() const;

    SDL_Window* window() const { return _window; }

    // The arithmetic behind dpiScaling and setWindowSize: a zero window component scales by 1;
    // sizes are cut to whole units.
    static glm::vec2 dpiScalingOf(glm::ivec2 windowSize, glm::ivec2 framebufferSize);
    static glm::ivec2 scaledSize(glm::ivec2 logicalSize, glm::vec2 dpiScaling);

protected:
    // How long the next iteration may wait for an event before it ticks: nothing is due sooner.
    // Asked at the start of each iteration; 0 (the default) does not wait.
    virtual std::chrono::nanoseconds idleWait() { return std::chrono::nanoseconds{0}; }
    virtual void tickEvent() {}
    virtual void drawEvent() = 0;
    // SDL_QUIT raises it once; the default accepts, so the loop ends.
    virtual void exitEvent(ExitEvent& event) { event.setAccepted(); }
    virtual void viewportEvent(ViewportEvent&) {}
    virtual void pointerPressEvent(PointerEvent&) {}
    virtual void pointerReleaseEvent(PointerEvent&) {}
    virtual void pointerMoveEvent(PointerMoveEvent&) {}
    virtual void scrollEvent(ScrollEvent&) {}
    virtual void keyPressEvent(KeyEvent&) {}
    virtual void keyReleaseEvent(KeyEvent&) {}
    virtual void textInputEvent(TextInputEvent&) {}
    virtual void textEditingEvent(TextEditingEvent&) {}
    // Every raw SDL event, after its own handler.
    virtual void anyEvent(SDL_Event&) {}

private:
    void handleEvent(SDL_Event& event);
    // A mouse button or a finger went down (pressed) or up.
    void pointerButtonEvent(bool pressed, PointerEvent& pointer);
    void destroyWindow();

    bool _sdlInitialised = false;
    SDL_Window* _window = nullptr;
    void* _glContext = nullptr;
    bool _exitRequested = false;
    int _exitCode = 0;
    bool _redrawRequested = false;
    std::uint64_t _presentedFrames = 0;
    std::chrono::milliseconds _minimalLoopPeriod{0};
    Cursor _cursor = Cursor::Arrow;
    // What the window system was last told: the engine sets both every frame, and each change is a
    // round trip to the display server.
    std::optional<std::string> _shownTitle;
    std::optional<Cursor> _shownCursor;
};

}  // namespace zav::App
