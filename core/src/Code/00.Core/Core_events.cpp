// The core's event-function queues: deferred work pushed from any thread, run on the core thread.
#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/LineTrackHelper.h"
#include "Code/88.Managers/LogMgr/LogClockPassed.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"

namespace zav {

namespace {

// Deferred work sits in three queues behind one mutex, and each push stores the script line and
// push mode with the function, because both decide later whether the entry may still run or be
// dropped. A run swaps a whole queue into a local batch and takes entries from it one by one,
// calling them with the mutex released, so a running function may push or clear in turn. Running
// batches stay registered, which lets a clear reach work already taken out of its queue. The main
// queue can stop early when frame work is due and puts its remainder back ahead of newer pushes.
bool SameIdentity(const EventFunction& a, const EventFunction& b) { return a.kind == b.kind && a.id == b.id; }

// Kinds 0 and 1 and the appending modes never look at what is queued.
bool LooksForQueued(const EventFunction& function, EventFunctionPushMode mode)
{
    if (function.kind == EventFunctionKind::anonymous || function.kind == EventFunctionKind::persistent)
        return false;
    return mode == EventFunctionPushMode::unique_id || mode == EventFunctionPushMode::delete_original;
}

// Compulsory entries and persistent kinds survive both kinds of clearing, whatever set of kinds
// the caller passes.
bool IsRemovable(const EventFunction& function)
{
    return function.mode != EventFunctionPushMode::compulsory && function.kind != EventFunctionKind::persistent;
}

}  // namespace

// The caller must hold _eventFunctionMutex. The search covers this one queue, so an equal entry in
// another queue or in a running batch does not count as queued.
void CoreMgr::PushLocked(EventFunctionQueue& queue, const EventFunction& function, EventFunctionPushMode mode,
                         int32_t line)
{
    if (LooksForQueued(function, mode)) {
        const auto queued = std::find_if(queue.begin(), queue.end(), [&function](const QueuedEventFunction& entry) {
            return SameIdentity(entry.function, function);
        });
        if (queued != queue.end()) {
            if (mode == EventFunctionPushMode::unique_id) {
                // The queued entry keeps its place, line and mode.
                queued->function.function = function.function;
                return;
            }
            // delete_original gives up the old place: with A and B queued, pushing A again leaves
            // B, A, whereas unique_id would leave A, B with A's function replaced.
            queue.erase(queued);
        }
    }
    QueuedEventFunction entry{line, function};
    // The argument overrides the mode the function came with, since DropLocked and RequeueLocked
    // later read the mode from the entry.
    entry.function.mode = mode;
    queue.push_back(std::move(entry));
}

void CoreMgr::PushEventFunction(const EventFunction& function, EventFunctionPushMode mode)
{
    // The script line belongs to the moment of the push. ProcessEventFunctions compares it with
    // the current line to discard work from further down the script.
    const int32_t line = LineTrackHelper::GetCurScriptLine();
    std::lock_guard<std::mutex> lock(_eventFunctionMutex);
    PushLocked(_eventFunctionQueue, function, mode, line);
}

void CoreMgr::PushEventFunction_immediate(const EventFunction& function, EventFunctionPushMode mode)
{
    const int32_t line = LineTrackHelper::GetCurScriptLine();
    std::lock_guard<std::mutex> lock(_eventFunctionMutex);
    PushLocked(_eventFunctionQueue_immediate, function, mode, line);
}

void CoreMgr::PushEventFunction_lazy(const EventFunction& function, EventFunctionPushMode mode)
{
    const int32_t line = LineTrackHelper::GetCurScriptLine();
    std::lock_guard<std::mutex> lock(_eventFunctionMutex);
    PushLocked(_eventFunctionQueue_lazy, function, mode, line);
}

// The caller must hold the mutex. With dropListed set, the listed kinds go; without it, every kind
// that is not listed goes, so an empty set then drops all that is removable. Batch entries are
// marked and not erased, and the loop that owns the batch skips them.
void CoreMgr::DropLocked(const std::set<EventFunctionKind>& kinds, bool dropListed)
{
    const auto qualifies = [&kinds, dropListed](const QueuedEventFunction& entry) {
        return IsRemovable(entry.function) && (kinds.count(entry.function.kind) != 0) == dropListed;
    };
    for (EventFunctionQueue* queue : {&_eventFunctionQueue, &_eventFunctionQueue_immediate, &_eventFunctionQueue_lazy})
        std::erase_if(*queue, qualifies);
    // A clear run by an entry of a batch must also stop the batch's entries that have not run yet.
    for (EventFunctionQueue* batch : _eventFunctionBatches)
        for (QueuedEventFunction& entry : *batch)
            if (qualifies(entry))
                entry.dropped = true;
}

void CoreMgr::ClearEventFunctions(const std::set<EventFunctionKind>& kindsToKeep)
{
    std::lock_guard<std::mutex> lock(_eventFunctionMutex);
    DropLocked(kindsToKeep, false);
}

void CoreMgr::RemoveEventFunctions(const std::set<EventFunctionKind>& kinds)
{
    std::lock_guard<std::mutex> lock(_eventFunctionMutex);
    DropLocked(kinds, true);
}

// Entries already moved into a running batch are not counted, so a function asking about its own
// kind does not find itself.
bool CoreMgr::HasQueuedEventOfKind(EventFunctionKind kind) const
{
    std::lock_guard<std::mutex> lock(_eventFunctionMutex);
    for (const EventFunctionQueue* queue :
         {&_eventFunctionQueue, &_eventFunctionQueue_immediate, &_eventFunctionQueue_lazy})
        for (const QueuedEventFunction& entry : *queue)
            if (entry.function.kind == kind)
                return true;
    return false;
}

// Rebuilds the main queue from an interrupted batch plus what was pushed while it ran; the caller
// must hold the mutex. For A, B left over and A, C pushed since, delete_original on the new A
// gives B, A, C, while unique_id gives A, B, C with the new function in A's old place.
void CoreMgr::RequeueLocked(EventFunctionQueue& remaining)
{
    EventFunctionQueue merged;
    for (QueuedEventFunction& entry : remaining)
        if (!entry.dropped)
            merged.push_back(std::move(entry));
    // Entries pushed meanwhile are replayed as pushed after the older ones, but only against those:
    // among themselves their push rules have already been applied.
    size_t older = merged.size();
    for (QueuedEventFunction& newer : _eventFunctionQueue) {
        if (LooksForQueued(newer.function, newer.function.mode)) {
            // Computed afresh on each pass, because the push_back and erase below invalidate
            // iterators.
            const auto olderEnd = merged.begin() + static_cast<std::ptrdiff_t>(older);
            const auto match = std::find_if(merged.begin(), olderEnd, [&newer](const QueuedEventFunction& entry) {
                return SameIdentity(entry.function, newer.function);
            });
            if (match != olderEnd) {
                if (newer.function.mode == EventFunctionPushMode::unique_id) {
                    match->function.function = std::move(newer.function.function);
                    continue;
                }
                merged.erase(match);
                // The older part has lost an entry, so its boundary moves down; otherwise the next
                // search would take in a newer entry.
                --older;
            }
        }
        merged.push_back(std::move(newer));
    }
    _eventFunctionQueue = std::move(merged);
}

// Returns whether an entry got as far as the object check. allowYield is for the main queue alone,
// since RequeueLocked writes the remainder there whichever queue was passed.
bool CoreMgr::ProcessEventFunctions(EventFunctionQueue& queue, bool allowYield)
{
    EventFunctionQueue batch;
    {
        std::lock_guard<std::mutex> lock(_eventFunctionMutex);
        // What a running function pushes to this same queue lands in the emptied queue and waits
        // for a later call, so a function that pushes itself again cannot keep this loop going
        // forever.
        batch.swap(queue);
        _eventFunctionBatches.push_back(&batch);
    }
    // The batch leaves the clears' reach however the loop ends.
    struct Release {
        CoreMgr& core;
        EventFunctionQueue* batch;
        ~Release()
        {
            std::lock_guard<std::mutex> lock(core._eventFunctionMutex);
            std::erase(core._eventFunctionBatches, batch);
        }
    } release{*this, &batch};

    bool ran = false;
    for (;;) {
        // Only after one entry ran, so every step makes progress.
        if (allowYield && ran && LineTrackHelper::IsGameplayMode() && CTimeMgr::Exists()
            && CTimeMgr::GetInstance().IsFrameWorkDue()) {
            std::lock_guard<std::mutex> lock(_eventFunctionMutex);
            RequeueLocked(batch);
            batch.clear();
            return true;
        }
        std::optional<QueuedEventFunction> entry;
        {
            std::lock_guard<std::mutex> lock(_eventFunctionMutex);
            if (batch.empty())
                break;
            // Moved out before it runs, so the lock can be released for the call. From here on a
            // clear no longer reaches this entry.
            entry.emplace(std::move(batch.front()));
            batch.pop_front();
        }
        if (entry->dropped)
            continue;
        // Outside play mode the editor may have moved the script back above the line of the push.
        if (!LineTrackHelper::IsGameplayMode() && LineTrackHelper::GetCurScriptLine() < entry->line)
            continue;
        ran = true;
        const EventFunction& function = entry->function;
        // Work bound to an object that has gone since the push is discarded without being called.
        if (function.requireObject && function.kind == EventFunctionKind::object
            && !CObjHelper::getObjWithName(function.id))
            continue;
        if (function.function)
            function.function();
    }
    return ran;
}

// Runs main, then immediate, then lazy, so work the main queue pushes to the other two still runs
// in this call, even after a yield. A forced run does not yield.
bool CoreMgr::RunEventFunctions(bool forced)
{
    const auto sizeOf = [this](const EventFunctionQueue& queue) {
        std::lock_guard<std::mutex> lock(_eventFunctionMutex);
        return queue.size();
    };
    bool ran = false;
    {
        LogClockPassed clock(fmt::format("_eventFunctionQueue. size: {}", sizeOf(_eventFunctionQueue)), 3.0f);
        // The call stands left of the || so that an earlier true cannot short-circuit it away.
        ran = ProcessEventFunctions(_eventFunctionQueue, !forced) || ran;
    }
    {
        LogClockPassed clock(
            fmt::format("_eventFunctionQueue_immediate. size: {}", sizeOf(_eventFunctionQueue_immediate)), 3.0f);
        ran = ProcessEventFunctions(_eventFunctionQueue_immediate, false) || ran;
    }
    {
        LogClockPassed clock(fmt::format("_eventFunctionQueue_lazy. size: {}", sizeOf(_eventFunctionQueue_lazy)),
                             3.0f);
        ran = ProcessEventFunctions(_eventFunctionQueue_lazy, false) || ran;
    }
    return ran;
}

}  // namespace zav
