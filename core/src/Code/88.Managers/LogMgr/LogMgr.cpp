#include "Code/88.Managers/LogMgr/LogMgr.h"

#include <atomic>
#include <cstdio>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Platform/Console.h"
#include "Platform/Os.h"

namespace zav {

namespace {

// Set by the first Init of a log manager and never cleared; switches EchoToConsole to plain stdout.
std::atomic<bool> s_logInitialised{false};

}  // namespace

const wchar_t* CLogMgr::Prefix(LogType type)
{
    switch (type) {
    case warning:
        return L"(warning) ";
    case error:
        return L"(error) ";
    default:
        return L"";
    }
}

void CLogMgr::DebugOutput(LogType type, const std::wstring& text)
{
    std::wstring line = Prefix(type);
    line += text;
    Os::DebugOutput(NHelper::ws2s(line));
}

void CLogMgr::DebugOutput(LogType type, std::string_view utf8Text)
{
    std::string line = NHelper::ws2s(Prefix(type));
    line += utf8Text;
    Os::DebugOutput(line);
}

void CLogMgr::EchoToConsole(LogType type, std::string_view utf8Text)
{
    if (!s_logInitialised.load()) {
        switch (type) {
        case warning:
            Console::Warning{} << utf8Text;
            break;
        case error:
        case message:
            Console::Error{} << utf8Text;
            break;
        default:
            Console::Debug{} << utf8Text;
            break;
        }
        return;
    }
    std::fwrite(utf8Text.data(), 1, utf8Text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void CLogMgr::LogActual(const std::wstring& text, LogType type, bool wait)
{
    (void)wait;  // nothing is queued yet, so every entry is out before this returns
    if (text.empty())
        return;
    std::wstring entry = text;
    if (entry.back() != L'\n')
        entry += L'\n';
    DebugOutput(type, entry);
    // The console adds its own line end.
    EchoToConsole(type, NHelper::ws2s(std::wstring_view(entry).substr(0, entry.size() - 1)));
}

void CLogMgr::LogActual(std::string_view utf8Text, LogType type, bool wait)
{
    LogActual(NHelper::s2ws(utf8Text), type, wait);
}

void CLogMgr::ReportFatal(const std::wstring& text)
{
    if (CoreMgr::Exists()) {
        std::wstring boxText = text;
        if (CParserMgr::Exists() && !CParserMgr::GetInstance().GetParsers().empty())
            boxText += L"\n" + CParserMgr::GetInstance().DumpStack();
        CoreHelper::App().ShowNativeMessageBoxFatal(NHelper::ws2s(boxText));
    }
    LogActual(text, normal, true);
}

void CLogMgr::Log(LogType type, const std::wstring& text)
{
    if (Exists())
        GetInstance().LogActual(text, type, false);
    else
        EchoToConsole(type, NHelper::ws2s(text));
}

void CLogMgr::Log(LogType type, std::string_view utf8Text)
{
    if (Exists())
        GetInstance().LogActual(utf8Text, type, false);
    else
        EchoToConsole(type, utf8Text);
}

void CLogMgr::LogAt(LogType type, const std::wstring& text, const char* file, int line, const char* function)
{
    Log(type, text + NHelper::s2ws(fmt::format("\n({}:{}:{})", file, line, function)));
}

void CLogMgr::LogAt(LogType type, std::string_view utf8Text, const char* file, int line, const char* function)
{
    Log(type, fmt::format("{}\n({}:{}:{})", utf8Text, file, line, function));
}

}  // namespace zav
