#include "Code/88.Managers/LogMgr/LogMgr.h"

#include <cstdio>
#include <ctime>
#include <future>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Console.h"
#include "Platform/Fs.h"
#include "Platform/Os.h"
#include "Platform/Utf8.h"

namespace zav {

namespace {

// The C library's local time: the time zone database that the script's getTime needs is read only
// when a script asks, not at every start.
std::wstring CreationTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = {};
    if (!localtime_r(&now, &local) || std::strftime(text, sizeof(text), "%d-%m-%Y %H:%M:%S", &local) == 0)
        return L"?";
    return NHelper::s2ws(text);
}

// A box shows the scripts' places only once one has read a line: before that (a settings error at
// the start) every place is line 0 and says nothing about the mistake.
bool ScriptsHaveRead()
{
    if (!CParserMgr::Exists())
        return false;
    for (const auto& parser : CParserMgr::GetInstance().GetParsers())
        if (parser && parser->readlineno >= 1)
            return true;
    return false;
}

}  // namespace

namespace {

// Set by the first Init of a log manager and never cleared; switches EchoToConsole to plain stdout.
std::atomic<bool> s_logInitialised{false};

// Errors echoed before any log manager started (the stream loader is set up before the log, which
// needs its write directory): kept for the log file, a bounded few.
constexpr std::size_t kMaxEarlyErrors = 64;
std::mutex s_earlyErrorsMutex;
std::vector<std::string> s_earlyErrors;

// The console channels of one thread redirected into two texts. Console targets are per thread, so
// the set belongs to the thread that installed it.
struct CaptureSet {
    const CLogMgr* owner = nullptr;
    std::thread::id thread;
    std::ostringstream output;       // debug and warning channels
    std::ostringstream errorOutput;  // error channel
    std::optional<Console::Redirect> debugRedirect;
    std::optional<Console::Redirect> warningRedirect;
    std::optional<Console::Redirect> errorRedirect;
};

// Core thread only. A plain pointer: it must still be valid when the log manager is destroyed at exit.
CaptureSet* s_capture = nullptr;

// The manager whose job the current thread runs; set on the "logmgr" worker.
thread_local const CLogMgr* t_workerOf = nullptr;

bool IsCoreThread() { return CoreHelper::CoreVars().core_thread_id.load() == std::this_thread::get_id(); }

// The lines of a reason that arrived in pieces, joined into one line.
std::wstring JoinedLines(std::wstring_view text)
{
    std::wstring joined;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find(L'\n', at), text.size());
        const std::wstring piece = NHelper::trim_lhs(text.substr(at, end - at));
        if (!NHelper::trim(piece).empty()) {
            if (!joined.empty())
                joined += L' ';
            joined += piece;
        }
        at = end + 1;
    }
    return joined;
}

// An error entry's text: its first line never empty (a reason that began with a line break is moved up) and, when it is a script line's doing, led by
// the script and line ("/scripts/start.txt:6: ") an author looks for.
std::wstring ErrorText(std::wstring_view text)
{
    std::wstring entry = NHelper::trim_lhs(text);
    if (NHelper::trim(entry).empty())
        entry = L"error without a reason";
    return CLogMgr::ScriptLinePlace() + entry;
}

// The capture of this thread, when it has one.
CaptureSet* CaptureOfThisThread()
{
    return s_capture && s_capture->thread == std::this_thread::get_id() ? s_capture : nullptr;
}

std::string TakeText(std::ostringstream& stream)
{
    std::string text = stream.str();
    stream.str({});
    stream.clear();
    return text;
}

void StartCapture(const CLogMgr* owner)
{
    if (CaptureSet* own = CaptureOfThisThread()) {
        // Restores the targets this set replaced before the new one stacks on top.
        delete own;
        s_capture = nullptr;
    }
    auto* capture = new CaptureSet();
    capture->owner = owner;
    capture->thread = std::this_thread::get_id();
    capture->debugRedirect.emplace(Console::Channel::debug, capture->output);
    capture->warningRedirect.emplace(Console::Channel::warning, capture->output);
    capture->errorRedirect.emplace(Console::Channel::error, capture->errorOutput);
    // A set left on another thread is never freed: that thread still prints into it.
    s_capture = capture;
}

void EndCapture(const CLogMgr* owner)
{
    if (!s_capture || s_capture->owner != owner)
        return;
    if (s_capture->thread == std::this_thread::get_id())
        delete s_capture;
    // Else the installing thread keeps printing into the set, so it stays allocated.
    s_capture = nullptr;
}

}  // namespace

CLogMgr::CLogMgr(CStreamLoadMgr& loader) : _queue("logmgr", 1)
{
    Init(loader.GetWriteDirectory() + L"debug.txt");
}

CLogMgr::~CLogMgr() { Shutdown(); }

bool CLogMgr::Init(const std::wstring& filepath)
{
    s_logInitialised.store(true);

    {
        auto config_ = NHelperXML::getConfigSettings_autoSave();
        if (!config_) {
            CHECK(config_);
            return false;
        }
        const bool disableDebugLog = NHelperXML::attributeBool(config_->settings, L"disableDebugLog");
        _logDuringSkip = NHelperXML::attributeBool(config_->settings, L"logDuringSkip");
        _supportAddress = NHelper::trim(NHelperXML::attributeText(config_->settings, L"SupportAddress"));
        _writeFile = !disableDebugLog;
    }

    if (_writeFile) {
        // Opened beneath its folder: a "debug.txt" that is a link leading out is not followed.
        const std::string path = NHelper::ws2s(filepath);
        const size_t slash = path.find_last_of('/');
        const int fd = Fs::Open(slash == std::string::npos ? std::string() : path.substr(0, slash + 1),
                                path.substr(slash == std::string::npos ? 0 : slash + 1),
                                O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd >= 0) {
            _file.open("/proc/self/fd/" + std::to_string(fd), std::ios::out | std::ios::trunc);
            ::close(fd);
        }
        if (!_file.is_open()) {
            Console::Debug{} << "Cannot write debug file. filepath:" << NHelper::ws2s(filepath);
            _writeFile = false;
        }
    }

    _enabled.store(true);
    LogActual(fmt::format(L"log created (d-m-y): {}", CreationTime()), normal);
    LogActual(fmt::format(L"filepath: {} \n\n", filepath), normal);

    StartCapture(this);

    const std::string& version = CoreHelper::GetCoreVersion();
    LogActual(fmt::format(L"Core Version: {}", NHelper::s2ws(version)),
              version.find('t') != std::string::npos ? warning : normal);
    LogActual(fmt::format(L"Engine Usage: {}", CoreHelper::CoreVars().app_type.load()), normal);
    return true;
}

bool CLogMgr::IsSkipping()
{
    // The system variables belong to the core thread; other threads use what it saw last.
    if (!IsCoreThread())
        return _skipping.load();
    const bool skipping = !_logDuringSkip && CoreHelper::CoreVars().gameplaymode.load() &&
                          CoreHelper::SysVars_Exists() &&
                          CoreHelper::SysVars().sysTextReadMethod == TextReadMethod::read_skip;
    _skipping.store(skipping);
    return skipping;
}

CLogMgr::WriteDecision CLogMgr::DecideNow() { return WriteDecision{_enabled.load(), IsSkipping()}; }

void CLogMgr::LogActual(const std::wstring& text, LogType type, bool wait) { Enqueue(text, {}, type, wait); }

void CLogMgr::Enqueue(const std::wstring& text, const std::wstring& boxText, LogType type, bool wait)
{
    if (text.empty())
        return;
    std::wstring entry = type == error ? NHelper::trim_lhs(text) : text;
    if (entry.empty())
        entry = L"error without a reason";
    std::wstring box = boxText.empty() ? entry : boxText;

    // What a library printed on its error channel just before an error is that error's reason:
    // joined onto the error's first line, not left on lines of its own.
    std::string captured;
    std::string capturedError;
    const bool inPlace = wait && t_workerOf == this;
    if (_enabled.load() && !inPlace && IsCoreThread()) {
        if (CaptureSet* capture = CaptureOfThisThread()) {
            captured = TakeText(capture->output);
            if (type == error) {
                const std::wstring reason = JoinedLines(Utf8::DecodeEscaped(TakeText(capture->errorOutput)));
                if (!reason.empty()) {
                    for (std::wstring* joined : {&entry, &box}) {
                        const size_t lineEnd = std::min(joined->find(L'\n'), joined->size());
                        joined->insert(lineEnd, L": " + reason);
                    }
                }
            } else {
                capturedError = TakeText(capture->errorOutput);
            }
        }
    }
    for (std::wstring* ended : {&entry, &box})
        if (ended->back() != L'\n')
            *ended += L'\n';

    if (type == error || type == message)
        PushPopup(type, box);

    if (!_enabled.load())
        return;

    const WriteDecision decision = DecideNow();

    // A waiting entry on this manager's own worker would wait for itself: it is written in place.
    if (inPlace) {
        WriteEntry(type, entry, decision);
        return;
    }

    auto done = _queue.PushJob([this, type, entry = std::move(entry), captured = std::move(captured),
                                capturedError = std::move(capturedError), decision] {
        t_workerOf = this;
        WriteCapturedOutput(captured, false, decision);
        WriteCapturedOutput(capturedError, true, decision);
        WriteEntry(type, entry, decision);
    });
    // A waiting entry goes behind everything queued before it: a fatal report must not lose the
    // lines that say why. A refused or cleared job leaves nothing to wait for.
    if (wait && done)
        done->wait();
}

void CLogMgr::LogActual(std::string_view utf8Text, LogType type, bool wait)
{
    // A message may quote damaged bytes (a parser's or a decoder's reason): they are shown, not lost.
    LogActual(Utf8::DecodeEscaped(utf8Text), type, wait);
}

void CLogMgr::WriteCapturedOutput(const std::string& utf8Text, bool isError, WriteDecision decision)
{
    if (utf8Text.empty())
        return;
    if (!isError) {
        WriteEntry(normal, L"\n<<extern>>\n" + Utf8::DecodeEscaped(utf8Text) + L"\n", decision);
        return;
    }
    // Library error output nobody claimed: one error line that carries the reason.
    const std::wstring entry = L"<<extern>> " + JoinedLines(Utf8::DecodeEscaped(utf8Text)) + L"\n";
    WriteEntry(error, entry, decision);
    PushPopup(error, entry);
}

void CLogMgr::WriteEntry(LogType type, const std::wstring& text, WriteDecision decision)
{
    DebugOutput(type, text);
    const int appType = CoreHelper::CoreVars().app_type.load();
    if (!decision.enabled || appType == 3 || type == verbose)
        return;
    if (decision.skipping && type != error)
        return;

    if (_dropping)
        return;
    std::wstring line = Prefix(type);
    line += text;
    std::string utf8 = NHelper::ws2s(line);
    const std::uint64_t bound = _maxRunBytes.load();
    if (_runBytes + utf8.size() > bound) {
        _dropping = true;
        line = fmt::format(L"{}the log reached its bound of {} bytes for one run; later lines are dropped\n",
                           Prefix(warning), bound);
        utf8 = NHelper::ws2s(line);
    }
    _runBytes += utf8.size();
    if (_file.is_open() && !_file.fail()) {
        _file << utf8;
        _file.flush();
    }
    if (appType != 1) {
        std::lock_guard<std::mutex> lock(_logMutex);
        _logText += line;
    }
}

void CLogMgr::PushPopup(LogType type, const std::wstring& text)
{
    if (CoreHelper::CoreVars().app_type.load() == 0)
        return;
    // A mistake that a command and the layers beneath it each report opens one box, the first: the
    // player closes one box per mistake, and the log has every line.
    if (type == error) {
        const std::wstring place = ScriptLinePlace();
        if (!place.empty()) {
            const int32_t step = CoreHelper::CoreVars().core_update_frame_id;
            if (place == _lastPopupPlace && step == _lastPopupStep)
                return;
            _lastPopupPlace = place;
            _lastPopupStep = step;
        }
    }
    {
        std::lock_guard<std::mutex> lock(_logMutex);
        _popups.push_back({type, text});
    }
    ShowPendingPopups();
}

void CLogMgr::Update()
{
    CHECK(CoreHelper::CoreVars().core_thread_id == std::this_thread::get_id());
    if (!IsCoreThread())
        return;
    IsSkipping();
    bool due = false;
    {
        std::lock_guard<std::mutex> lock(_logMutex);
        due = !_popups.empty();
    }
    CaptureSet* capture = CaptureOfThisThread();
    if (due || (capture && capture->errorOutput.tellp() > 0))
        ShowPendingPopups();
}

void CLogMgr::ShowPendingPopups()
{
    if (!IsCoreThread() || _showingPopups)
        return;

    // Shown without the lock: a box may log, and logging an error queues a popup under that lock.
    std::deque<Popup> due;
    {
        std::lock_guard<std::mutex> lock(_logMutex);
        due.swap(_popups);
    }
    _showingPopups = true;
    while (!due.empty()) {
        const Popup& front = due.front();
        if (!ShowLogPopup(front.type, L"[Zavren] \n" + front.text + L"\n\n"))
            break;
        due.pop_front();
    }
    _showingPopups = false;

    if (!due.empty()) {
        // The refused popup and those behind it are older than anything queued meanwhile.
        std::lock_guard<std::mutex> lock(_logMutex);
        _popups.insert(_popups.begin(), std::make_move_iterator(due.begin()), std::make_move_iterator(due.end()));
        return;
    }

    // Library error output nobody logged yet: written and shown once, like any captured entry.
    if (CaptureSet* capture = CaptureOfThisThread()) {
        std::string text = TakeText(capture->errorOutput);
        if (!text.empty())
            QueueCapturedError(std::move(text));
    }
}

void CLogMgr::QueueCapturedError(std::string text)
{
    const WriteDecision decision = DecideNow();
    auto pushed = _queue.PushJob([this, text, decision] {
        t_workerOf = this;
        WriteCapturedOutput(text, true, decision);
    });
    if (!pushed) {
        // No worker any more: the popup still goes out on the next pass.
        std::lock_guard<std::mutex> lock(_logMutex);
        _popups.push_back({error, L"\n<<extern>>\n" + Utf8::DecodeEscaped(text) + L"\n"});
    }
}

bool CLogMgr::ShowLogPopup(LogType type, const std::wstring& text)
{
    if (type == error && !CoreHelper::CoreVars().gameplaymode.load())
        return true;
    if (text.empty())
        return true;
    std::wstring boxText = text;
    if (ScriptsHaveRead())
        boxText += CParserMgr::GetInstance().DumpStack();
    if (!_supportAddress.empty())
        boxText += fmt::format(L"Support: {}", _supportAddress);
    if (CoreMgr::Exists() && CoreMgr::GetInstance().GetApp())
        return CoreMgr::GetInstance().GetApp()->ShowNativeMessageBoxError(NHelper::ws2s(boxText));
    return true;
}

void CLogMgr::ReportFatal(const std::wstring& text)
{
    if (CoreMgr::Exists() && CoreMgr::GetInstance().GetApp()) {
        std::wstring boxText = text;
        if (ScriptsHaveRead())
            boxText += L"\n" + CParserMgr::GetInstance().DumpStack();
        CoreMgr::GetInstance().GetApp()->ShowNativeMessageBoxFatal(NHelper::ws2s(boxText));
    }
    LogActual(text, normal, true);
}

void CLogMgr::ClearRemainingLogs()
{
    _queue.ClearJobs();
    LogActual(std::wstring(L"ClearRemainingLogs"), normal, false);
}

void CLogMgr::SetEnabled(bool enabled) { _enabled.store(enabled); }

void CLogMgr::Shutdown()
{
    LogActual(std::wstring(L"destroying CLogMgr"), normal, false);
    _queue.Finish_Wait();
    if (!_file.fail())
        _file.close();
    EndCapture(this);
    _enabled.store(false);
}

std::wstring CLogMgr::GetLogText(bool take)
{
    std::lock_guard<std::mutex> lock(_logMutex);
    if (!take)
        return _logText;
    std::wstring taken = std::move(_logText);
    _logText.clear();
    return taken;
}

bool CLogMgr::RunOnWorkerForTests(std::function<void()> task, bool wait)
{
    auto done = _queue.PushJob([this, task = std::move(task)] {
        t_workerOf = this;
        if (task)
            task();
    });
    if (done && wait)
        done->wait();
    return done.has_value();
}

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

void CLogMgr::ResetProcessStateForTests()
{
    s_logInitialised.store(false);
    std::lock_guard<std::mutex> lock(s_earlyErrorsMutex);
    s_earlyErrors.clear();
}

void CLogMgr::LogEarlyErrors()
{
    std::vector<std::string> early;
    {
        std::lock_guard<std::mutex> lock(s_earlyErrorsMutex);
        early.swap(s_earlyErrors);
    }
    for (const std::string& text : early)
        LogActual(std::string_view(text), error, false);
}

void CLogMgr::EchoToConsole(LogType type, std::string_view utf8Text)
{
    if (!s_logInitialised.load()) {
        if (type == error) {
            std::lock_guard<std::mutex> lock(s_earlyErrorsMutex);
            if (s_earlyErrors.size() < kMaxEarlyErrors)
                s_earlyErrors.emplace_back(utf8Text);
        }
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

void CLogMgr::Log(LogType type, const std::wstring& text)
{
    const std::wstring entry = type == error ? ErrorText(text) : text;
    if (Exists())
        GetInstance().LogActual(entry, type, false);
    else
        EchoToConsole(type, NHelper::ws2s(entry));
}

void CLogMgr::Log(LogType type, std::string_view utf8Text)
{
    if (type == error) {
        Log(type, Utf8::DecodeEscaped(utf8Text));
        return;
    }
    if (Exists())
        GetInstance().LogActual(utf8Text, type, false);
    else
        EchoToConsole(type, utf8Text);
}

std::wstring CLogMgr::ScriptLinePlace()
{
    const std::wstring at = ScriptLineAt();
    return at.empty() ? at : at + L": ";
}

std::wstring CLogMgr::ScriptLineAt()
{
    if (!IsCoreThread() || !CParserMgr::Exists())
        return {};
    // Lines from key triggers, objects and the like carry a source of their own, and the place of
    // the line that made them when one did.
    if (!ParseHandler::cur_parse_source.empty())
        return ParseHandler::cur_parse_made_at;
    const CParserMgr& mgr = CParserMgr::GetInstance();
    const std::optional<int32_t> index = mgr.GetCurParsingParserIndex();
    if (!index)
        return {};
    const std::shared_ptr<Parser> parser = mgr.GetParserAtIndex_Optional(*index);
    if (!parser || parser->readlineno < 1)
        return {};
    return fmt::format(L"{}:{}", parser->getCurScriptFilepath().GetFilepathFromTop(), parser->readlineno);
}

void CLogMgr::LogAt(LogType type, const std::wstring& text, const char* file, int line, const char* function)
{
    // The engine's source place is for whoever reads the log; a player's box says what happened.
    const std::wstring message = type == error ? ErrorText(text) : NHelper::trim_lhs(text);
    const std::wstring entry = NHelper::AppendSourceLocation(fmt::format("{}:{}:{}", file, line, function), message);
    if (Exists())
        GetInstance().Enqueue(entry, message, type, false);
    else
        EchoToConsole(type, NHelper::ws2s(entry));
}

void CLogMgr::LogAt(LogType type, std::string_view utf8Text, const char* file, int line, const char* function)
{
    LogAt(type, Utf8::DecodeEscaped(utf8Text), file, line, function);
}

}  // namespace zav
