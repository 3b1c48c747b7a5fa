// The resource memory budget: counted objects (streams, textures, audio data) report their sizes
// from any thread; the core thread applies the queued counts and keeps the running total. Passing
// the bound set by the game releases every resource that only its cache still holds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace zav {

// One queued report of the budget.
struct MemoryCount {
    enum Kind : int32_t { add = 0, remove = 1 };
    Kind kind = add;
    uint64_t size = 0;
    std::wstring source;
};

// Queue a count; any thread. An empty source is refused with a failed check. Removals are dropped
// once the core is closing.
void AddMemoryCount(uint64_t size, std::wstring source);
void RemoveMemoryCount(uint64_t size, std::wstring source);

// Applies the queued counts in order; core thread only.
void ProcessMemoryCounts();
void AddMemoryCount_Actual(uint64_t size, const std::wstring& source);
// batch: the counts of the current processing still to be applied after this one.
void RemoveMemoryCount_Actual(uint64_t size, const std::wstring& source, const std::deque<MemoryCount>& batch);

// The total in decimal megabytes (remainder dropped); read without a lock by the window title.
uint64_t GetMemoryUsedMB();
// The total in bytes.
uint64_t GetMemoryUsedBytes();
// The applied size counted under a source, if it is in the table; core thread only.
std::optional<uint64_t> FindMemoryCount(const std::wstring& source);

// "{name}_{n}" with a process-wide counter; any thread.
std::wstring create_unique_resource_name(std::wstring name);

// The total less the removals still waiting in the count queue, read under the budget lock: what
// the bound is compared with, so a release counts at once without reordering the queue.
uint64_t GetMemoryUsedBytes_AfterQueuedRemovals();
// The sum of the table's sizes; core thread only.
uint64_t GetMemoryTableSum();

// The caches Release_UnusedResources asks, in the order it asks them.
enum class ReleaseSlot : int32_t { buffers = 0, textures = 1, fonts = 2, audio = 3, tilemaps = 4, streams = 5 };
// A manager adds its entry when it is created and removes it when it is destroyed, so the core needs
// no link to later subsystems. Removal takes only the entry of the same owner: a recreated manager
// is made before the old one goes. The stream loader's entry is built in.
void SetReleaseEntry(ReleaseSlot slot, const void* owner, std::function<void(bool force)> release);
void RemoveReleaseEntry(ReleaseSlot slot, const void* owner);

// Asks every cache to drop what nobody else holds (infinite entries only when forced). Core thread
// only; does nothing with sysMemoryManagementType 1.
void Release_UnusedResources(bool force);
// In play mode, with system variables, sysMemoryManagementType 2 or more and a non-zero
// releaseUnusedMemoryAutoBound that the memory in use passes.
bool IsMemoryAutoBoundExceeded();

// For tests: empties the table and the queue, zeroes the total, clears the over-bound warning and
// sets the name counter.
void ResetMemoryBudget(uint32_t nameCounter = 0);

}  // namespace zav
