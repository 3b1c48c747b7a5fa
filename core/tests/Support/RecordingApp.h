// A shell that records its message boxes instead of showing them.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Code/00.Core/MyAppAbstract.h"

namespace zav::Testing {

class RecordingApp : public CoreApp::MyAppAbstract {
public:
    enum class BoxKind { info, error, fatal };
    struct Box {
        BoxKind kind;
        std::string text;
        std::string title;
    };

    explicit RecordingApp(int appType = 1) : MyAppAbstract(appType) {}

    // Runs inside every error box, before it is recorded as done; lets a test fail a check there.
    std::function<void()> insideErrorBox;
    // What the error box answers; false stands for a host whose box could not take the text yet.
    std::atomic<bool> errorBoxAnswer{true};

    std::vector<Box> Boxes() const;
    size_t CountOf(BoxKind kind) const;

    // The render sizes asked for, in order, and what the shell answers (the render manager's verdict).
    std::vector<CoreMath::Vector2i> resolutions;
    bool resolutionAnswer = true;
    bool setAppResolution(CoreMath::Vector2i size) override
    {
        resolutions.push_back(size);
        return resolutionAnswer;
    }

    void Exit() override {}
    void setWindowTitle(const std::string&) override {}
    void setWindowSize(CoreMath::Vector2i) override {}
    // What getWindowSize answers.
    CoreMath::Vector2i windowSize;
    CoreMath::Vector2i getWindowSize() override { return windowSize; }
    // What getWindowSizeScaled answers: a fixed size unless a test sets another.
    CoreMath::Vector2i windowSizeScaled{1280, 720};
    CoreMath::Vector2i getWindowSizeScaled() override { return windowSizeScaled; }
    void swapBuffers() override {}
    void setScreenMode(int, CoreMath::Vector2i) override {}
    // Every setCursorVisible, in order.
    std::vector<bool> cursorVisible;
    void setCursorVisible(bool visible) override { cursorVisible.push_back(visible); }
    bool isWindowNotMinimized() override { return true; }
    bool hasInputFocus() override { return true; }
    void ShowNativeMessageBox(const std::string& text, const std::string& title) override;
    bool ShowNativeMessageBoxError(const std::string& text) override;
    void ShowNativeMessageBoxFatal(const std::string& text) override;
    // Every warp of the system pointer, in window pixels, in order.
    std::vector<CoreMath::Vector2i> warps;
    void warpMouseInWindow(CoreMath::Vector2i position) override { warps.push_back(position); }

private:
    void Record(BoxKind kind, const std::string& text, const std::string& title);
    mutable std::mutex _mutex;
    std::vector<Box> _boxes;
};

}  // namespace zav::Testing
