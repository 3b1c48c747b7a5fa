#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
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
}

void RemoveMemoryCount_Actual(uint64_t size, const std::wstring& source, const std::deque<MemoryCount>& batch)
{
    if (IsClosing())
        return;
    Budget& budget = State();
    auto& g_memory_info = budget.g_memory_info;
    // A recount from the caches can leave the total below the table's sum: never wrap below 0.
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

void ResetMemoryBudget(uint32_t nameCounter)
{
    Budget& budget = State();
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
