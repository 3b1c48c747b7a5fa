// The player's shell: the SDL window application that starts the engine, drives it from the
// window loop and gives it the window services it asks for.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Code/00.Core/MyAppAbstract.h"
#include "Platform/App/Application.h"

namespace zav::CoreApp {

class MyApp : public MyAppAbstract, public App::Application {
public:
    // For every type but 2 and 4 (hosts that start the engine themselves) the engine is started
    // here; a failed start ends the loop at its first iteration with exit code 1.
    MyApp(const std::vector<std::string>& arguments, int appType);
    ~MyApp() override;

    // The one-time start-up; true when the engine is up.
    bool Init(const std::vector<std::string>& arguments);
    // True when the start-up ran and failed.
    bool StartFailed() const { return _startFailed; }

    // The system RAM in MB divided by 4.
    static int GetDefaultMemoryAutoBound();
    // "disallowPopups" as the settings read it when they loaded.
    bool PopupsDisallowed() const { return _disallowPopups; }
    // Tests: the in-process shell starts once, with one settings file.
    void SetPopupsDisallowedForTests(bool disallowed) { _disallowPopups = disallowed; }
    // Message boxes go to standard error and the log instead of a window: offscreen or dummy
    // video driver, or ZAVREN_NO_MSGBOX set.
    static bool MessageBoxesSuppressed();
    // The box title with the engine version and the padding every box gets.
    static std::string DecorateTitle(const std::string& title);
    // Backslash-n pairs become line breaks; then padded to the decorated title's length.
    static std::string PrepareBoxText(const std::string& text, const std::string& decoratedTitle);

    // MyAppAbstract
    void Exit() override;
    bool setAppIcon() override;
    void setWindowTitle(const std::string& title) override;
    void setWindowSize(CoreMath::Vector2i size) override;
    bool setAppResolution(CoreMath::Vector2i size) override;
    CoreMath::Vector2i getWindowSize() override;
    CoreMath::Vector2i getWindowSizeScaled() override;
    void swapBuffers() override;
    void setScreenMode(int mode, CoreMath::Vector2i size) override;
    void setCursorVisible(bool visible) override;
    void setClipboardText(const std::string& text) override;
    bool setSwapInterval(bool on) override;
    bool isWindowNotMinimized() override;
    bool hasInputFocus() override;
    void ShowNativeMessageBox(const std::string& text, const std::string& title) override;
    bool ShowNativeMessageBoxError(const std::string& text) override;
    void ShowNativeMessageBoxFatal(const std::string& text) override;
    void warpMouseInWindow(CoreMath::Vector2i position) override;

    // The window loop's handlers; public so hosts and tests can hand them events directly.
    // Waits while the core has nothing due (CoreMgr::IdleWaitNs).
    std::chrono::nanoseconds idleWait() override;
    void tickEvent() override;
    void drawEvent() override;
    void exitEvent(App::ExitEvent& event) override;
    void viewportEvent(App::ViewportEvent& event) override;
    void pointerPressEvent(App::PointerEvent& event) override;
    void pointerReleaseEvent(App::PointerEvent& event) override;
    void pointerMoveEvent(App::PointerMoveEvent& event) override;
    void scrollEvent(App::ScrollEvent& event) override;
    void keyPressEvent(App::KeyEvent& event) override;
    void keyReleaseEvent(App::KeyEvent& event) override;
    void textInputEvent(App::TextInputEvent& event) override;
    void textEditingEvent(App::TextEditingEvent& event) override;
    void anyEvent(SDL_Event& event) override;

private:
    // Queues the box on the core's immediate queue (or shows it at once without a core) unless
    // popups are disallowed. The title is the one before decoration.
    void QueueMessageBox(const std::string& text, const std::string& title, const wchar_t* id,
                         std::uint8_t mode);
    // Shows the box now (or writes it out where no box can be shown), then drops the key
    // triggers queued meanwhile and releases the held keys.
    void ShowBoxNow(const std::string& text, const std::string& title);
    // Writes the decorated box to standard error and the log.
    static void WriteBoxOut(const std::string& decoratedTitle, const std::string& text);
    // SIGTERM or SIGINT came: the game ends as endGame ends it, with its exit writes.
    void EndOnTerminationRequest();
    // SDL's box, which blocks until closed; a box that cannot be shown is written out instead.
    void ShowBoxOnScreen(const std::string& decoratedTitle, const std::string& text);
    // The core thread once the core has recorded it, else the thread that built the shell.
    bool OnCoreThread() const;

    bool _startFailed = false;
    bool _terminationHonoured = false;
    bool _disallowPopups = false;
    // ZAVREN_REPORT_FRAMES set: each presented frame prints a numbered line, for the benchmarks.
    bool _reportFrames = false;
    std::thread::id _shellThread;
};

}  // namespace zav::CoreApp
