#include "Code/90.Utility/Check.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

constexpr std::string_view kProductFolder = "Zavren";

// Where every source path is cut; found once, in the first path that names the product folder.
std::atomic<int> g_cutPosition{-1};

struct LocationRecord {
    long count = 0;
    bool delivered = false;  // the full report (and its box) went out once
};

struct CheckCounts {
    std::mutex mutex;
    std::map<std::pair<std::string, int>, LocationRecord> perLocation;
    long total = 0;
};

// Never destroyed: checks may fail while other statics are torn down at exit.
CheckCounts& Counts()
{
    static CheckCounts* counts = new CheckCounts();
    return *counts;
}

// Set while this thread delivers a report; a check failing inside the delivery must not recurse.
thread_local bool t_delivering = false;

struct DeliveryGuard {
    DeliveryGuard() { t_delivering = true; }
    ~DeliveryGuard() { t_delivering = false; }
    DeliveryGuard(const DeliveryGuard&) = delete;
    DeliveryGuard& operator=(const DeliveryGuard&) = delete;
};

void ToDebugger(const std::string& text)
{
    CLogMgr::DebugOutput(CLogMgr::error, std::string_view(text));
}

bool ShellAvailable()
{
    return CoreMgr::Exists() && CoreMgr::GetInstance().GetApp() != nullptr;
}

void DeliverFirst(const std::string& text)
{
    if (CLogMgr::Exists())
        CLogMgr::GetInstance().ReportFatal(NHelper::s2ws(text));
    else if (ShellAvailable())
        CoreHelper::App().ShowNativeMessageBoxError(text);
    else
        ToDebugger(text);
}

// A location that already raised its box: the report is kept, but the player is not interrupted again.
void DeliverRepeat(const std::string& text)
{
    if (CLogMgr::Exists())
        CLogMgr::GetInstance().LogActual(NHelper::s2ws(text), CLogMgr::normal, false);
    else
        ToDebugger(text);
}

}  // namespace

std::string ShortenSourcePath(std::string_view path)
{
    int cut = g_cutPosition.load(std::memory_order_acquire);
    if (cut < 0) {
        const size_t found = path.find(kProductFolder);
        if (found == std::string_view::npos)
            return std::string(path);
        int expected = -1;
        // Only the first writer wins; a racing thread then reads the same position.
        g_cutPosition.compare_exchange_strong(expected, static_cast<int>(found), std::memory_order_acq_rel);
        cut = g_cutPosition.load(std::memory_order_acquire);
    }
    if (static_cast<size_t>(cut) > path.size())
        return std::string(path);
    return std::string(path.substr(static_cast<size_t>(cut)));
}

void ReportFailedCheck(std::string_view expression, std::string_view file, int line,
                       std::string_view function, std::string_view info)
{
    std::string text = fmt::format("FAILED CHECK: {} \n\nFILE: {} \nLINE: {} \nFUNCTION:{}", expression,
                                   ShortenSourcePath(file), line, function);
    if (!info.empty())
        text += fmt::format("\nINFO: {}", info);
    text += "\n";

    bool first = false;
    {
        CheckCounts& counts = Counts();
        std::lock_guard<std::mutex> lock(counts.mutex);
        ++counts.total;
        LocationRecord& record = counts.perLocation[{std::string(file), line}];
        ++record.count;
        if (!t_delivering && !record.delivered) {
            record.delivered = true;
            first = true;
        }
    }

    if (t_delivering) {
        ToDebugger(text);
        return;
    }

    DeliveryGuard guard;
    if (first)
        DeliverFirst(text);
    else
        DeliverRepeat(text);
}

long FailedCheckCounts::Total()
{
    CheckCounts& counts = Counts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    return counts.total;
}

long FailedCheckCounts::At(std::string_view file, int line)
{
    CheckCounts& counts = Counts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    auto found = counts.perLocation.find({std::string(file), line});
    return found == counts.perLocation.end() ? 0 : found->second.count;
}

namespace CheckDetail {
std::string InfoText(std::wstring_view text) { return NHelper::ws2s(text); }
}  // namespace CheckDetail

}  // namespace zav
