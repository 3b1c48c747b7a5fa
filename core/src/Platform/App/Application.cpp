/*
 * Wraps SDL for one window: it opens the window with an OpenGL ES context, turns SDL events into
 * calls of the virtual handlers, and paces ticks and draws. The constructor brings up SDL,
 * tryCreate must succeed before there is anything to draw to, and exec then repeats
 * mainLoopIteration until the exit flag is set. Handlers run inside the loop and steer it through
 * flags that are looked at between its steps. The window services test the window or context
 * pointer where they need one, and the title and cursor are compared with what was last sent, so
 * repeated calls cost little.
 */
#include "Platform/App/Application.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include <SDL.h>

#include "Platform/Console.h"
#include "Platform/Gfx/DefaultFramebuffer.h"

namespace zav::App {

namespace {

// SDL counts the users of each subsystem, so the destructor has to quit with the same mask that
// the constructor started with.
constexpr Uint32 Subsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// Side buttons become Other instead of being dropped, so they still raise press and release
// events.
Pointer PointerForMouseButton(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return Pointer::MouseLeft;
    case SDL_BUTTON_MIDDLE:
        return Pointer::MouseMiddle;
    case SDL_BUTTON_RIGHT:
        return Pointer::MouseRight;
    default:
        return Pointer::Other;
    }
}

}  // namespace

Application::Application()
{
    if (SDL_InitSubSystem(Subsystems) != 0) {
        Console::Error() << "App: SDL_InitSubSystem failed:" << SDL_GetError();
        return;
    }
    _sdlInitialised = true;
}

Application::~Application()
{
    // The window and context go first, while the video subsystem they belong to is still up.
    destroyWindow();
    if (_sdlInitialised)
        SDL_QuitSubSystem(Subsystems);
}

bool Application::tryCreate(const Configuration& configuration, const GLConfiguration& glConfiguration)
{
    if (!_sdlInitialised) {
        Console::Error() << "App: cannot create a window, SDL is not initialised";
        return false;
    }
    if (_window != nullptr) {
        Console::Error() << "App: the window exists already";
        return false;
    }

    // GL attributes are global to SDL and are read when the window and context are created, so
    // they are reset and set before both.
    SDL_GL_ResetAttributes();
    // The request is fixed at ES 3.0; the configured version is only compared with the context
    // once that exists.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    const glm::ivec4 colour = glConfiguration.colorBufferSize();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, colour.r);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colour.g);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, colour.b);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, colour.a);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, glConfiguration.depthBufferSize());
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, glConfiguration.stencilBufferSize());
    // Both values follow the sample count: 4 asks for one multisample buffer with 4 samples, 0
    // switches both off.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, glConfiguration.sampleCount() > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, glConfiguration.sampleCount());
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // With the high-DPI flag the framebuffer may have more pixels than the window has units, which
    // is why the two sizes are asked for separately.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (configuration.hasWindowFlag(WindowFlag::Resizable))
        flags |= SDL_WINDOW_RESIZABLE;
    if (configuration.hasWindowFlag(WindowFlag::Borderless))
        flags |= SDL_WINDOW_BORDERLESS;
    const glm::ivec2 size = configuration.size();
    _window = SDL_CreateWindow(configuration.title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.x, size.y, flags);
    if (_window == nullptr) {
        Console::Error() << "App: SDL_CreateWindow failed:" << SDL_GetError();
        return false;
    }
    _shownTitle = configuration.title();
    _glContext = SDL_GL_CreateContext(_window);
    if (_glContext == nullptr) {
        // The error is printed before the clean-up, whose own SDL calls could replace the message.
        // destroyWindow puts the pointers back to null, so tryCreate can be tried again.
        Console::Error() << "App: SDL_GL_CreateContext failed:" << SDL_GetError();
        destroyWindow();
        return false;
    }
    // GL calls act on the current context, so this has to come before the version check and the
    // viewport.
    if (SDL_GL_MakeCurrent(_window, _glContext) != 0) {
        Console::Error() << "App: SDL_GL_MakeCurrent failed:" << SDL_GetError();
        destroyWindow();
        return false;
    }
    // SDL may hand out a lower version than asked for without complaint.
    if (!Gfx::Context::isVersionSupported(glConfiguration.version())) {
        Console::Error() << "App: the GL context does not offer" << Gfx::versionName(glConfiguration.version());
        destroyWindow();
        return false;
    }
    // The viewport is in pixels: a window of 800x600 units at a scaling of 2 needs 1600x1200.
    Gfx::defaultFramebuffer.setViewport(CoreMath::Range2Di::fromSize({0, 0}, framebufferSize()));
    return true;
}

// Copes with a window that has no context, as after a failed context creation, and with repeated
// calls. The context is released and deleted before the window it was made for.
void Application::destroyWindow()
{
    if (_glContext != nullptr) {
        SDL_GL_MakeCurrent(_window, nullptr);
        SDL_GL_DeleteContext(_glContext);
        _glContext = nullptr;
    }
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
    _shownTitle.reset();
}

// The code stays 0 when an accepted quit event ends the loop, because that path sets only the
// flag; exit sets both.
int Application::exec()
{
    while (mainLoopIteration()) {
    }
    return _exitCode;
}

bool Application::mainLoopIteration()
{
    // Taken before the wait, so time spent waiting counts towards the minimal period: with a
    // period of 16 ms, a wait of 10 and work of 2, the sleep at the end is 4 ms.
    const auto start = std::chrono::steady_clock::now();

    SDL_Event event;
    // Whole milliseconds, rounded up (waking early would only wait again), at most a second.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(idleWait());
    if (wait.count() > 0) {
        // The limit is applied before the narrowing to int, so a very long wait cannot overflow. A
        // wait of 2500 ms ends after 1000, and the iteration then ticks as usual.
        const auto timeout = static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), 1000));
        // The wait has already taken this event off the queue, so the polling loop below would not
        // see it again.
        if (SDL_WaitEventTimeout(&event, timeout) != 0)
            handleEvent(event);
    }
    // An exit request does not stop this loop: events already queued still reach their handlers
    // before the flag is checked.
    while (SDL_PollEvent(&event) != 0)
        handleEvent(event);

    if (_exitRequested)
        return false;
    tickEvent();
    if (_exitRequested)
        return false;
    if (_redrawRequested) {
        // Cleared first, so a draw may ask for the next one.
        _redrawRequested = false;
        // The loop does not present the frame; the draw handler has to call swapBuffers itself.
        drawEvent();
    }

    if (_minimalLoopPeriod.count() > 0) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed < _minimalLoopPeriod)
            std::this_thread::sleep_for(_minimalLoopPeriod - elapsed);
    }
    return !_exitRequested;
}

// Only records the request, so the caller runs on after it. A later call replaces the exit code.
void Application::exit(int exitCode)
{
    _exitRequested = true;
    _exitCode = exitCode;
}

void Application::pointerButtonEvent(bool pressed, PointerEvent& pointer)
{
    if (pressed)
        pointerPressEvent(pointer);
    else
        pointerReleaseEvent(pointer);
}

// Leaving a case with break still reaches anyEvent at the end, so that handler also sees the mouse
// copies of touches that are skipped here. The event objects are locals and are gone once their
// handler returns.
void Application::handleEvent(SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: {
        // The close button of the last window also sends SDL_WINDOWEVENT_CLOSE first; only the
        // quit event asks, so one request raises one exitEvent.
        ExitEvent exitRequest;
        exitEvent(exitRequest);
        // The event starts out not accepted, so an override that does nothing keeps the program
        // running. A refusal does not take back an exit asked for earlier.
        if (exitRequest.isAccepted())
            _exitRequested = true;
        break;
    }
    case SDL_WINDOWEVENT:
        // SDL sends this for size changes made by the user and by the program alike, so
        // setWindowSize can end up here too.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // The event's size, not the window's: later resizes may already be queued.
            const glm::ivec2 size{event.window.data1, event.window.data2};
            const glm::vec2 dpi = dpiScaling();
            ViewportEvent viewport(size, scaledSize(size, dpi), dpi);
            viewportEvent(viewport);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Touches also come as finger events; their mouse copies would click twice.
        if (event.button.which == SDL_TOUCH_MOUSEID)
            break;
        PointerEvent pointer(PointerForMouseButton(event.button.button),
                             {static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
        pointerButtonEvent(event.type == SDL_MOUSEBUTTONDOWN, pointer);
        break;
    }
    case SDL_MOUSEMOTION: {
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            break;
        PointerMoveEvent move({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
        pointerMoveEvent(move);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // Finger positions are fractions of the window: (0.5, 0.25) in an 800x600 window becomes
        // (400, 150), the same units as the mouse.
        const glm::vec2 position = glm::vec2{event.tfinger.x, event.tfinger.y} * glm::vec2(windowSize());
        if (event.type == SDL_FINGERMOTION) {
            PointerMoveEvent move(position);
            pointerMoveEvent(move);
            break;
        }
        PointerEvent pointer(Pointer::Finger, position);
        pointerButtonEvent(event.type == SDL_FINGERDOWN, pointer);
        break;
    }
    case SDL_MOUSEWHEEL: {
        // The precise values keep the fractions that smooth wheels and touchpads send. A flipped
        // direction means the signs are reversed, so (0, -1) becomes (0, 1) and handlers see one
        // convention.
        glm::vec2 offset{event.wheel.preciseX, event.wheel.preciseY};
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            offset = -offset;
        ScrollEvent scroll(offset);
        scrollEvent(scroll);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // This is the key code under the current keyboard layout, not the physical position of the
        // key.
        KeyEvent key(event.key.keysym.sym);
        if (event.type == SDL_KEYDOWN)
            keyPressEvent(key);
        else
            keyReleaseEvent(key);
        break;
    }
    case SDL_TEXTINPUT: {
        TextInputEvent text(event.text.text);
        textInputEvent(text);
        break;
    }
    // Text still being composed, for instance in an input method; the committed text arrives as
    // SDL_TEXTINPUT.
    case SDL_TEXTEDITING: {
        TextEditingEvent editing(event.edit.text, event.edit.start, event.edit.length);
        textEditingEvent(editing);
        break;
    }
    default:
        break;
    }
    anyEvent(event);
}

void Application::swapBuffers()
{
    if (_window == nullptr)
        return;
    SDL_GL_SwapWindow(_window);
    ++_presentedFrames;
}

bool Application::setSwapInterval(int interval)
{
    // The swap interval belongs to the current GL context, so without one there is nothing to set.
    if (_glContext == nullptr)
        return false;
    return SDL_GL_SetSwapInterval(interval) == 0;
}

glm::ivec2 Application::windowSize() const
{
    glm::ivec2 size{0, 0};
    if (_window != nullptr)
        SDL_GetWindowSize(_window, &size.x, &size.y);
    return size;
}

glm::ivec2 Application::framebufferSize() const
{
    glm::ivec2 size{0, 0};
    if (_window != nullptr)
        SDL_GL_GetDrawableSize(_window, &size.x, &size.y);
    return size;
}

glm::vec2 Application::dpiScaling() const
{
    return dpiScalingOf(windowSize(), framebufferSize());
}

// Works on each axis by itself: 800 units and 1200 pixels give 1.5. An axis with a zero on either
// side keeps 1, which also avoids dividing by zero.
glm::vec2 Application::dpiScalingOf(glm::ivec2 windowSize, glm::ivec2 framebufferSize)
{
    glm::vec2 scaling{1.0f, 1.0f};
    for (int i = 0; i < 2; ++i) {
        if (windowSize[i] > 0 && framebufferSize[i] > 0)
            scaling[i] = static_cast<float>(framebufferSize[i]) / static_cast<float>(windowSize[i]);
    }
    return scaling;
}

// The conversion to int drops the fraction: 801 at 1.25 is 1001.25 and gives 1001.
glm::ivec2 Application::scaledSize(glm::ivec2 logicalSize, glm::vec2 dpiScaling)
{
    return glm::ivec2(glm::vec2(logicalSize) * dpiScaling);
}

void Application::setWindowSize(glm::ivec2 logicalSize)
{
    if (_window == nullptr)
        return;
    const glm::ivec2 size = scaledSize(logicalSize, dpiScaling());
    SDL_SetWindowSize(_window, size.x, size.y);
}

void Application::setWindowTitle(std::string_view utf8Title)
{
    // Before a title has been recorded the optional is empty and equals no text, not even an empty
    // one.
    if (_window == nullptr || _shownTitle == utf8Title)
        return;
    // The copy is also needed for the call below: SDL wants a null-terminated string, which a
    // string_view does not promise.
    _shownTitle = std::string(utf8Title);
    SDL_SetWindowTitle(_window, _shownTitle->c_str());
}

bool Application::setWindowIcon(const Image::ImageView2D& image)
{
    if (_window == nullptr) {
        Console::Error() << "App: no window to set the icon of";
        return false;
    }
    const glm::ivec2 size = image.size();
    if (image.format() != Image::PixelFormat::RGBA8 || size.x <= 0 || size.y <= 0) {
        Console::Error() << "App: the window icon must be a non-empty RGBA8 image, got format"
                         << Image::formatNumber(image.format()) << "of" << size.x << "x" << size.y;
        return false;
    }
    // SDL wants the top row first, with tightly packed rows.
    const std::size_t rowBytes = static_cast<std::size_t>(size.x) * 4;
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(size.y));
    for (int y = 0; y < size.y; ++y) {
        // Turns the image upside down: with 32 rows, the first output row is read from row 31 and
        // the last from row 0.
        const std::uint8_t* row = image.row(size.y - 1 - y);
        std::copy(row, row + rowBytes, pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(y)));
    }
    // The surface borrows the pixel vector instead of copying it, so the vector has to outlive it.
    // RGBA32 means the bytes R, G, B, A in memory order on any platform, and the pitch is the
    // tight row: 128 bytes for a width of 32.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size.x, size.y, 32,
                                                              static_cast<int>(rowBytes), SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        Console::Error() << "App: SDL_CreateRGBSurfaceWithFormatFrom failed:" << SDL_GetError();
        return false;
    }
    // SDL copies the pixels.
    SDL_SetWindowIcon(_window, surface);
    SDL_FreeSurface(surface);
    return true;
}

void Application::setCursor(Cursor cursor)
{
    _cursor = cursor;
    // The first call finds the optional empty, so even Arrow is sent to SDL once.
    if (_shownCursor == cursor)
        return;
    _shownCursor = cursor;
    if (cursor == Cursor::Hidden) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // The shape is set before the cursor is shown, so it does not reappear with an earlier one.
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
}

void Application::startTextInput()
{
    SDL_StartTextInput();
}

void Application::stopTextInput()
{
    SDL_StopTextInput();
}

bool Application::isTextInputActive() const
{
    // Asks SDL instead of keeping a flag, so the answer also holds when text input was switched
    // elsewhere.
    return SDL_IsTextInputActive() == SDL_TRUE;
}

}  // namespace zav::App
