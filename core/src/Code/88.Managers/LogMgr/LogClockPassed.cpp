/*
 * Measures the time from construction to destruction and sends one line to the log manager if it
 * reaches the threshold.
 */
#include "Code/88.Managers/LogMgr/LogClockPassed.h"

#include <chrono>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

std::int64_t LogClockPassed::SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// _startNs calls _now, so _now must stay declared before it in the class. A null clock falls back
// to SteadyNowNs.
LogClockPassed::LogClockPassed(std::string_view utf8Label, float thresholdMs, NowNs now)
    : _label(utf8Label), _thresholdMs(thresholdMs), _now(now ? now : &SteadyNowNs), _startNs(_now())
{
}

LogClockPassed::LogClockPassed(std::wstring_view label, float thresholdMs, NowNs now)
    : _wlabel(label), _thresholdMs(thresholdMs), _now(now ? now : &SteadyNowNs), _startNs(_now())
{
}

LogClockPassed::~LogClockPassed()
{
    // Whole microseconds first, so a time is never rounded up onto the threshold.
    const std::int64_t micros = (_now() - _startNs) / 1000;
    // With a threshold of 2 ms, 1999999 ns becomes 1999 whole microseconds, then 1.999 ms, and is
    // not logged.
    const float elapsedMs = static_cast<float>(micros) / 1000.0f;
    if (elapsedMs < _thresholdMs || !CLogMgr::Exists())
        return;
    // Each constructor fills one label, so an empty narrow one means the wide one applies.
    const std::wstring label = !_label.empty() ? NHelper::s2ws(_label) : _wlabel;
    std::ostringstream thread;
    thread << std::this_thread::get_id();
    CLogMgr::GetInstance().LogActual(fmt::format(L"LogClockPassed: {:.2f}ms ({}, thread: {})", elapsedMs, label,
                                                 NHelper::s2ws(thread.str())),
                                     CLogMgr::normal, false);
}

}  // namespace zav
