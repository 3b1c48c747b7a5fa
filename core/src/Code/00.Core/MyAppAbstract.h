// The application interface: the one way the engine reaches the window system of its host.
#pragma once

#include <string>

#include "Code/90.Utility/Vector.h"

namespace zav::CoreApp {

class MyAppAbstract {
public:
    explicit MyAppAbstract(int appType) : _appType(appType) {}
    virtual ~MyAppAbstract() = default;
    MyAppAbstract(const MyAppAbstract&) = delete;
    MyAppAbstract& operator=(const MyAppAbstract&) = delete;

    // The virtual operations stay in this order: hosts outside this library rely on it.
    virtual void Exit() = 0;
    virtual bool setAppIcon();
    virtual void setWindowTitle(const std::string& title) = 0;
    virtual void setWindowSize(CoreMath::Vector2i size) = 0;
    virtual bool setAppResolution(CoreMath::Vector2i size);
    virtual CoreMath::Vector2i getWindowSize() = 0;
    virtual CoreMath::Vector2i getWindowSizeScaled() = 0;
    virtual void swapBuffers() = 0;
    virtual void setScreenMode(int mode, CoreMath::Vector2i size) = 0;
    virtual void setCursorVisible(bool visible) = 0;
    virtual void setClipboardText(const std::string& text);
    virtual bool setSwapInterval(bool on);
    virtual bool isWindowNotMinimized() = 0;
    virtual bool hasInputFocus() = 0;
    virtual void ShowNativeMessageBox(const std::string& text, const std::string& title) = 0;
    virtual bool ShowNativeMessageBoxError(const std::string& text) = 0;
    virtual void ShowNativeMessageBoxFatal(const std::string& text) = 0;
    // Moves the system pointer to a point of the window, in window pixels.
    virtual void warpMouseInWindow(CoreMath::Vector2i position) = 0;

    // The host's application type (0 none, 1 the player, 2 and 4 shell-only hosts, 3 headless).
    int GetAppType() const { return _appType; }

    // The text shown by text lines and text commands, kept for a host of type 4 to read; only the
    // text commands append to it, and the host clears it when it likes.
    std::wstring& HostTranscript() { return _hostTranscript; }

private:
    const int _appType;
    std::wstring _hostTranscript;
};

}  // namespace zav::CoreApp
