// The engine's one log: every entry reaches the debugger output and, through a worker of its own, the
// log file "debug.txt"; error and message entries become popups shown on the core thread, and what
// the console channels print on the core thread is captured into the same log.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogClockPassed.h"
#include "Code/90.Utility/ConcurrentJobQueue.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

class CStreamLoadMgr;

class CLogMgr : public CoreUtility::Singleton<CLogMgr> {
public:
    enum LogType : int { normal = 0, warning = 1, error = 2, message = 3, verbose = 4 };

    // Starts the "logmgr" worker, then Init with the loader's write directory and "debug.txt".
    explicit CLogMgr(CStreamLoadMgr& loader);
    virtual ~CLogMgr();
    CLogMgr(const CLogMgr&) = delete;
    CLogMgr& operator=(const CLogMgr&) = delete;

    // Reads the settings, opens the file, writes the header and starts the capture. False (and
    // logging stays off) when there is no settings document.
    bool Init(const std::wstring& filepath);

    // Queues one entry (a line end is added when missing). With wait, the call returns once this
    // one and every entry queued before it are written.
    void LogActual(const std::wstring& text, LogType type = normal, bool wait = false);
    void LogActual(std::string_view utf8Text, LogType type = normal, bool wait = false);

    // Core thread, once a tick: shows the queued popups.
    void Update();
    // Shows one popup; true when it is done with, false to offer it again on a later tick.
    virtual bool ShowLogPopup(LogType type, const std::wstring& text);

    // Delivers a failed check: the shell's fatal box (once the core exists), then the text at once.
    void ReportFatal(const std::wstring& text);
    // Drops the entries not yet written, then logs "ClearRemainingLogs".
    void ClearRemainingLogs();
    // Entries queued while on are written even when logging is switched off before the worker gets
    // to them.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return _enabled.load(); }
    // Writes everything queued, closes the file, ends the capture and switches logging off.
    void Shutdown();
    // The in-memory copy of the log (hosts other than the player and the headless host).
    std::wstring GetLogText(bool take);
    // What one run writes to the log at most: past it lines are dropped, after one notice saying so,
    // so a script that logs without end cannot fill the disk.
    static constexpr std::uint64_t kDefaultMaxRunBytes = std::uint64_t{64} << 20;
    // Tests: a lower bound, for the entries queued from now on.
    void SetMaxRunBytesForTests(std::uint64_t bytes) { _maxRunBytes.store(bytes); }
    // Tests: runs a task on the "logmgr" worker behind the entries queued so far, optionally waiting
    // for it. False when the worker no longer takes jobs.
    bool RunOnWorkerForTests(std::function<void()> task, bool wait);

    // Console fallback while no log manager exists; errors echoed before the first log manager
    // started are also kept (a bounded few) for LogEarlyErrors.
    static void EchoToConsole(LogType type, std::string_view utf8Text);
    // Logs the kept early errors once, so the file says what went wrong before it was opened.
    void LogEarlyErrors();
    // Tests run many engines in one process: the console fallback uses its channels again, as
    // before the first log manager started.
    static void ResetProcessStateForTests();
    // The kind's prefix and the text, to the debugger output.
    static void DebugOutput(LogType type, const std::wstring& text);
    static void DebugOutput(LogType type, std::string_view utf8Text);
    static const wchar_t* Prefix(LogType type);

    // "<script>:<line>: " of the script line that runs on the core thread now, the line numbered from
    // 1; for a line run later by a timer, a button, a walk or Lua, the place of the line that made
    // it ("/scripts/start.txt:12 (the timer 'clock' made here): "); empty anywhere else.
    static std::wstring ScriptLinePlace();
    // The same without the ": " after it.
    static std::wstring ScriptLineAt();
    // Through the log manager when it exists, else to the console. An error's text starts without
    // blank lines, is never empty, and is led by ScriptLinePlace.
    static void Log(LogType type, const std::wstring& text);
    static void Log(LogType type, std::string_view utf8Text);
    // The same, followed by "\n(file:line:function)" in the log; a popup of it leaves that out.
    static void LogAt(LogType type, const std::wstring& text, const char* file, int line, const char* function);
    static void LogAt(LogType type, std::string_view utf8Text, const char* file, int line, const char* function);

private:
    struct Popup {
        LogType type;
        std::wstring text;
    };
    // Whether an entry reaches the file, decided when it is queued.
    struct WriteDecision {
        bool enabled = false;
        bool skipping = false;
    };

    // LogActual with what a popup of the entry says instead of it (empty: the entry itself).
    void Enqueue(const std::wstring& text, const std::wstring& boxText, LogType type, bool wait);
    WriteDecision DecideNow();
    bool IsSkipping();
    void PushPopup(LogType type, const std::wstring& text);
    void ShowPendingPopups();
    void QueueCapturedError(std::string text);
    void WriteEntry(LogType type, const std::wstring& text, WriteDecision decision);
    void WriteCapturedOutput(const std::string& utf8Text, bool isError, WriteDecision decision);

    std::deque<Popup> _popups;
    std::atomic<bool> _enabled{false};
    bool _writeFile = false;
    bool _logDuringSkip = false;
    // The game's "SupportAddress" setting: the last line of every popup, none when empty.
    std::wstring _supportAddress;
    // Last skipping state seen on the core thread, for entries queued on other threads.
    std::atomic<bool> _skipping{false};
    // Core thread only: a box being shown queues new popups for the next pass instead of nesting.
    bool _showingPopups = false;
    // Core thread only: the script line and update step of the last error popup queued from a script
    // line. Further errors of that line in that step are one mistake told by several layers.
    std::wstring _lastPopupPlace;
    int32_t _lastPopupStep = -1;
    // UTF-8 on a plain stream; only the worker writes it.
    std::ofstream _file;
    std::atomic<std::uint64_t> _maxRunBytes{kDefaultMaxRunBytes};
    // Worker only: the bytes of this run's lines so far, and whether lines are being dropped.
    std::uint64_t _runBytes = 0;
    bool _dropping = false;
    std::wstring _logText;
    // Guards _popups and _logText; never held while a box is shown.
    std::mutex _logMutex;
    // Last, so its worker ends before anything its jobs touch goes away.
    CoreUtility::ConcurrentJobQueue _queue;
};

}  // namespace zav

#define ZAV_LOG(...) ::zav::CLogMgr::Log(::zav::CLogMgr::normal, ::fmt::format(__VA_ARGS__))
#define ZAV_LOG_WARNING(...) ::zav::CLogMgr::Log(::zav::CLogMgr::warning, ::fmt::format(__VA_ARGS__))
#define ZAV_LOG_ERROR(...) \
    ::zav::CLogMgr::LogAt(::zav::CLogMgr::error, ::fmt::format(__VA_ARGS__), __FILE__, __LINE__, __func__)
#define ZAV_LOG_WARNING_AT(...) \
    ::zav::CLogMgr::LogAt(::zav::CLogMgr::warning, ::fmt::format(__VA_ARGS__), __FILE__, __LINE__, __func__)
