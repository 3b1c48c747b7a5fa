#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"

#include <array>
#include <atomic>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

struct Budget {
    // Core thread only.
    std::unordered_map<std::wstring, uint64_t> g_memory_info;
    // Atomic: the window title reads it without taking any lock.
    std::atomic<uint64_t> total{0};

    std::mutex budgetMutex;
    std::deque<MemoryCount> queue;

    std::mutex nameMutex;
    uint32_t nameCounter = 0;

    // Core thread only: an over-bound report was logged as an error and the total has not been
    // back within the bound since.
    bool warned = false;
};

// Never destroyed: streams and textures still held by singletons deleted at process exit report
// their removals after ordinary statics are gone.
Budget& State()
{
    static Budget* budget = new Budget();
    return *budget;
}

constexpr uint32_t kLastUniqueNumber = std::numeric_limits<uint32_t>::max() - 1;

void QueueCount(MemoryCount::Kind kind, uint64_t size, std::wstring&& source)
{
    Budget& budget = State();
    std::lock_guard<std::mutex> lock(budget.budgetMutex);
    budget.queue.push_back(MemoryCount{kind, size, std::move(source)});
}

bool IsClosing() { return CoreHelper::CoreVars().gameover.load(); }

constexpr uint64_t kBytesPerMB = 1000000;
constexpr size_t kReleaseSlots = static_cast<size_t>(ReleaseSlot::streams) + 1;

struct ReleaseEntry {
    const void* owner = nullptr;
    std::function<void(bool)> release;
};

struct ReleaseTable {
    std::mutex mutex;
    std::array<ReleaseEntry, kReleaseSlots> entries;

    ReleaseTable()
    {
        // The stream loader is part of the core library; its entry stays for the whole process.
        entries[static_cast<size_t>(ReleaseSlot::streams)].release = [](bool force) {
            if (CStreamLoadMgr::Exists())
                CStreamLoadMgr::GetInstance().ReleaseUnused(force);
        };
    }
};

// Never destroyed, like the budget: managers deleted at process exit still remove their entries.
ReleaseTable& Releases()
{
    static ReleaseTable* table = new ReleaseTable();
    return *table;
}

bool IsValidSlot(ReleaseSlot slot)
{
    const auto index = static_cast<int32_t>(slot);
    return index >= 0 && static_cast<size_t>(index) < kReleaseSlots;
}

// The bound in bytes when the automatic bound is on, else 0.
uint64_t ActiveAutoBound()
{
    if (!CoreHelper::SysVars_Exists() || CoreHelper::CoreVars().sys_memory_management_type < 2)
        return 0;
    return CoreHelper::SysVars().releaseUnusedMemoryAutoBound.getCurVal();
}

// The last step of an applied addition: release when the bound is passed, then report.
void ApplyAutoBound()
{
    if (!CoreHelper::SysVars_Exists() || CoreHelper::CoreVars().sys_memory_management_type < 2)
        return;
    Budget& budget = State();
    const uint64_t bound = CoreHelper::SysVars().releaseUnusedMemoryAutoBound.getCurVal();
    if (bound == 0 || GetMemoryUsedBytes_AfterQueuedRemovals() <= bound) {
        budget.warned = false;
        return;
    }
    const uint64_t boundMB = bound / kBytesPerMB;
    ZAV_LOG(L"releaseUnusedMemoryAutoBound: {} mbs reached.", boundMB);
    Release_UnusedResources(false);

    // The released resources' removals are still queued: they count at once.
    const uint64_t after = GetMemoryUsedBytes_AfterQueuedRemovals();
    const bool backWithin = after <= bound;
    std::wstring report = fmt::format(L"releaseUnusedMemoryAutoBound: over bound: {} mbs.", boundMB);
    if (backWithin)
        report += fmt::format(L"\nmemory dropped to safe levels after releasing unused. (current: {} mbs)",
                              after / kBytesPerMB);
    else
        report += L"\ncould not release back to safe levels! can go wrong!";

    const auto& vars = CoreHelper::CoreVars();
    const bool quietInPlayer = backWithin && vars.app_type.load() == 1 && !vars.memory_auto_release_display_error;
    if (quietInPlayer || budget.warned) {
        CLogMgr::Log(CLogMgr::normal, report);
        return;
    }
    CLogMgr::Log(CLogMgr::error, report);
    budget.warned = true;
}

}  // namespace

void AddMemoryCount(uint64_t size, std::wstring source)
{
    if (source.empty()) {
        CHECK(!source.empty());
        return;
    }
    QueueCount(MemoryCount::add, size, std::move(source));
}

void RemoveMemoryCount(uint64_t size, std::wstring source)
{
    // During shutdown the managers go in any order; the table is left alone.
    if (IsClosing())
        return;
    if (source.empty()) {
        CHECK(!source.empty());
        return;
    }
    QueueCount(MemoryCount::remove, size, std::move(source));
}

void ProcessMemoryCounts()
{
    Budget& budget = State();
    std::deque<MemoryCount> batch;
    {
        std::lock_guard<std::mutex> lock(budget.budgetMutex);
        batch.swap(budget.queue);
    }
    // Applied without the budget lock: a release started from here destroys counted resources,
    // whose removals must queue without blocking; they wait for the next processing.
    while (!batch.empty()) {
        MemoryCount count = std::move(batch.front());
        batch.pop_front();
        if (count.kind == MemoryCount::remove)
            RemoveMemoryCount_Actual(count.size, count.source, batch);
        else
            AddMemoryCount_Actual(count.size, count.source);
    }
}

void AddMemoryCount_Actual(uint64_t size, const std::wstring& source)
{
    Budget& budget = State();
    // The name the check reports.
    auto& g_memory_info = budget.g_memory_info;
    budget.total.fetch_add(size);
    CHECK((g_memory_info.count(source) == 0), fmt::format(L"AddMemoryCount: {} already exists", source));
    g_memory_info[source] = size;
    ApplyAutoBound();
}

void RemoveMemoryCount_Actual(uint64_t size, const std::wstring& source, const std::deque<MemoryCount>& batch)
{
    if (IsClosing())
        return;
    Budget& budget = State();
    auto& g_memory_info = budget.g_memory_info;
    // Never wrap below 0, whatever a faulty caller removes.
    const uint64_t total = budget.total.load();
    budget.total.store(size < total ? total - size : 0);
    CHECK((g_memory_info.count(source) > 0), fmt::format(L"RemoveMemoryCount: {} does not exist", source));
    g_memory_info.erase(source);

    if (!g_memory_info.empty() || !batch.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(budget.budgetMutex);
        if (!budget.queue.empty())
            return;
    }
    // Nothing is counted any more: numbering starts again, unless a name is being made right now.
    std::unique_lock<std::mutex> nameLock(budget.nameMutex, std::try_to_lock);
    if (nameLock.owns_lock())
        budget.nameCounter = 0;
}

uint64_t GetMemoryUsedMB() { return State().total.load() / 1000000; }

uint64_t GetMemoryUsedBytes() { return State().total.load(); }

std::optional<uint64_t> FindMemoryCount(const std::wstring& source)
{
    const auto& table = State().g_memory_info;
    const auto it = table.find(source);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

std::wstring create_unique_resource_name(std::wstring name)
{
    Budget& budget = State();
    std::lock_guard<std::mutex> lock(budget.nameMutex);
    std::wstring unique = fmt::format(L"{}_{}", name, budget.nameCounter);
    ++budget.nameCounter;
    if (budget.nameCounter == kLastUniqueNumber + 1) {
        CHECK(false, "ResourceMgrsHelper::create_unique_resource_name reached limit");
        budget.nameCounter = kLastUniqueNumber;
    }
    return unique;
}

uint64_t GetMemoryUsedBytes_AfterQueuedRemovals()
{
    Budget& budget = State();
    std::lock_guard<std::mutex> lock(budget.budgetMutex);
    uint64_t queuedRemovals = 0;
    for (const MemoryCount& count : budget.queue)
        if (count.kind == MemoryCount::remove)
            queuedRemovals += count.size;
    const uint64_t total = budget.total.load();
    return queuedRemovals < total ? total - queuedRemovals : 0;
}

uint64_t GetMemoryTableSum()
{
    uint64_t sum = 0;
    for (const auto& [source, size] : State().g_memory_info)
        sum += size;
    return sum;
}

void SetReleaseEntry(ReleaseSlot slot, const void* owner, std::function<void(bool force)> release)
{
    if (!IsValidSlot(slot)) {
        CHECK(IsValidSlot(slot));
        return;
    }
    ReleaseTable& table = Releases();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.entries[static_cast<size_t>(slot)] = ReleaseEntry{owner, std::move(release)};
}

void RemoveReleaseEntry(ReleaseSlot slot, const void* owner)
{
    if (!IsValidSlot(slot)) {
        CHECK(IsValidSlot(slot));
        return;
    }
    ReleaseTable& table = Releases();
    std::lock_guard<std::mutex> lock(table.mutex);
    ReleaseEntry& entry = table.entries[static_cast<size_t>(slot)];
    if (entry.owner == owner)
        entry = ReleaseEntry{};
}

void Release_UnusedResources(bool force)
{
    const auto& vars = CoreHelper::CoreVars();
    if (std::this_thread::get_id() != vars.core_thread_id.load() || vars.sys_memory_management_type == 1)
        return;
    ZAV_LOG(L"\nRelease_UnusedResources.\n");
    // Called outside the table lock: a release destroys resources, and nothing here may wait on it.
    std::array<std::function<void(bool)>, kReleaseSlots> releases;
    {
        ReleaseTable& table = Releases();
        std::lock_guard<std::mutex> lock(table.mutex);
        for (size_t i = 0; i < releases.size(); ++i)
            releases[i] = table.entries[i].release;
    }
    for (const auto& release : releases)
        if (release)
            release(force);
    ZAV_LOG(L"\n");
    // No recount: the released resources' removals are queued and the running total stays exact.
}

bool IsMemoryAutoBoundExceeded()
{
    if (!CoreHelper::CoreVars().gameplaymode.load())
        return false;
    const uint64_t bound = ActiveAutoBound();
    return bound != 0 && bound < GetMemoryUsedBytes_AfterQueuedRemovals();
}

void ResetMemoryBudget(uint32_t nameCounter)
{
    Budget& budget = State();
    budget.warned = false;
    {
        std::lock_guard<std::mutex> lock(budget.budgetMutex);
        budget.queue.clear();
    }
    {
        std::lock_guard<std::mutex> lock(budget.nameMutex);
        budget.nameCounter = nameCounter;
    }
    budget.g_memory_info.clear();
    budget.total.store(0);
}

}  // namespace zav
