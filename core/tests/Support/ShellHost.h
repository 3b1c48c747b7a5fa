// A recording shell that also records what the core asks of the window: swap intervals, titles,
// buffer swaps, exits and the texts given to the clipboard. Whether the window is minimised is the test's to set.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Support/RecordingApp.h"

namespace zav::Testing {

class ShellHost : public RecordingApp {
public:
    explicit ShellHost(int appType) : RecordingApp(appType) {}

    bool setSwapInterval(bool on) override
    {
        swapIntervals.push_back(on);
        return true;
    }
    void setWindowTitle(const std::string& title) override { titles.push_back(title); }
    void swapBuffers() override { ++swaps; }
    void Exit() override
    {
        ++exits;
        if (onExit)
            onExit();
    }
    bool isWindowNotMinimized() override { return !minimised; }
    void setClipboardText(const std::string& text) override { clipboard.push_back(text); }

    std::vector<bool> swapIntervals;
    std::vector<std::string> titles;
    int swaps = 0;
    int exits = 0;
    std::vector<std::string> clipboard;
    bool minimised = false;
    // Runs inside every Exit, as the shell's own exit steps would.
    std::function<void()> onExit;
};

}  // namespace zav::Testing
