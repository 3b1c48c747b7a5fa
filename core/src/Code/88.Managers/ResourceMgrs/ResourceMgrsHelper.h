// The resource memory budget: counted objects (streams, textures, audio data) report their sizes
// from any thread; the core thread applies the queued counts and keeps the running total.
#pragma once

#include <cstdint>
#include <deque>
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

// For tests: empties the table and the queue, zeroes the total and sets the name counter.
void ResetMemoryBudget(uint32_t nameCounter = 0);

}  // namespace zav
