// Collects the debugger output while it lives; standard error takes it back afterwards.
#pragma once

#include <mutex>
#include <string>

namespace zav::Testing {

class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::string Text() const;
    void Clear();

private:
    mutable std::mutex _mutex;
    std::string _text;
};

}  // namespace zav::Testing
