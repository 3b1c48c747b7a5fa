// The engine's one log: every entry reaches the debugger output and the log file, errors also a popup.
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CLogMgr : public CoreUtility::Singleton<CLogMgr> {
public:
    enum LogType : int { normal = 0, warning = 1, error = 2, message = 3, verbose = 4 };

    CLogMgr() = default;
    virtual ~CLogMgr() = default;

    void LogActual(const std::wstring& text, LogType type = normal, bool wait = false);
    void LogActual(std::string_view utf8Text, LogType type = normal, bool wait = false);

    // Delivers a failed check: the shell's fatal box (once the core exists), then the text at once.
    void ReportFatal(const std::wstring& text);

    // Console fallback while no log manager exists.
    static void EchoToConsole(LogType type, std::string_view utf8Text);
    // The kind's prefix and the text, to the debugger output.
    static void DebugOutput(LogType type, const std::wstring& text);
    static void DebugOutput(LogType type, std::string_view utf8Text);
    static const wchar_t* Prefix(LogType type);

    // Through the log manager when it exists, else to the console.
    static void Log(LogType type, const std::wstring& text);
    static void Log(LogType type, std::string_view utf8Text);
    // The same, followed by "\n(file:line:function)".
    static void LogAt(LogType type, const std::wstring& text, const char* file, int line, const char* function);
    static void LogAt(LogType type, std::string_view utf8Text, const char* file, int line, const char* function);
};

}  // namespace zav

#define ZAV_LOG(...) ::zav::CLogMgr::Log(::zav::CLogMgr::normal, ::fmt::format(__VA_ARGS__))
#define ZAV_LOG_WARNING(...) ::zav::CLogMgr::Log(::zav::CLogMgr::warning, ::fmt::format(__VA_ARGS__))
#define ZAV_LOG_ERROR(...) \
    ::zav::CLogMgr::LogAt(::zav::CLogMgr::error, ::fmt::format(__VA_ARGS__), __FILE__, __LINE__, __func__)
#define ZAV_LOG_WARNING_AT(...) \
    ::zav::CLogMgr::LogAt(::zav::CLogMgr::warning, ::fmt::format(__VA_ARGS__), __FILE__, __LINE__, __func__)
