// A scoped timer: logs how long its block took once that reaches a threshold in milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zav {

class LogClockPassed {
public:
    // Nanoseconds on a steady clock; tests pass their own.
    using NowNs = std::int64_t (*)();
    static std::int64_t SteadyNowNs();

    LogClockPassed(std::string_view utf8Label, float thresholdMs, NowNs now = &SteadyNowNs);
    LogClockPassed(std::wstring_view label, float thresholdMs, NowNs now = &SteadyNowNs);
    LogClockPassed(const char* utf8Label, float thresholdMs, NowNs now = &SteadyNowNs)
        : LogClockPassed(std::string_view(utf8Label ? utf8Label : ""), thresholdMs, now)
    {
    }
    LogClockPassed(const wchar_t* label, float thresholdMs, NowNs now = &SteadyNowNs)
        : LogClockPassed(std::wstring_view(label ? label : L""), thresholdMs, now)
    {
    }
    // Logs "LogClockPassed: {:.2f}ms ({}, thread: {})" when the threshold is reached.
    ~LogClockPassed();
    LogClockPassed(const LogClockPassed&) = delete;
    LogClockPassed& operator=(const LogClockPassed&) = delete;

private:
    std::string _label;
    std::wstring _wlabel;
    float _thresholdMs;
    NowNs _now;
    std::int64_t _startNs;
};

}  // namespace zav
