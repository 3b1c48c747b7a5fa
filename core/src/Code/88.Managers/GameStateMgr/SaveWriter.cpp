/*
 * Runs the jobs that write save slots on a queue and lets callers wait for one slot or for all of
 * them. Queue counts a job before handing it over, and the job reports to Pending::End when it is
 * done, which lowers the counts and wakes the waiters. The counts and the failed slots are shared
 * under one mutex, and each job holds its own reference to them.
 */
#include "Code/88.Managers/GameStateMgr/SaveWriter.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Platform/Os.h"

namespace zav {

struct SaveWriter::Pending {
    mutable std::mutex mutex;
    std::condition_variable ended;
    // Queued or running jobs per slot, and in all.
    std::unordered_map<std::wstring, int> jobs;
    int total = 0;
    // Slots whose last write failed and whose waiter has not said so yet.
    std::set<std::wstring> failed;

    // An entry is erased at zero because waiters test only whether the slot is present. A later
    // success clears an earlier failure, and a failure without a slot name is not recorded.
    void End(const std::wstring& slot, bool written)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (--jobs[slot] <= 0)
                jobs.erase(slot);
            --total;
            if (written)
                failed.erase(slot);
            else if (!slot.empty())
                failed.insert(slot);
        }
        ended.notify_all();
    }
};

SaveWriter::SaveWriter() : _pending(std::make_shared<Pending>()), _queue("save writes", 1) {}

SaveWriter::~SaveWriter() { _queue.Finish_Wait(); }

void SaveWriter::Queue(const std::wstring& slot, std::function<bool()> job)
{
    {
        // Counted before the push, so a wait that starts right after Queue already sees the slot
        // as busy.
        std::lock_guard<std::mutex> lock(_pending->mutex);
        ++_pending->jobs[slot];
        ++_pending->total;
    }
    auto run = [pending = _pending, slot, job = std::move(job)] {
        bool written = false;
        try {
            written = job();
        } catch (const std::exception& e) {
            ZAV_LOG_ERROR(L"a save's write stopped: {}", NHelper::s2ws(e.what()));
        }
        pending->End(slot, written);
    };
    // A job the queue does not accept runs on the calling thread. The lock must be released by
    // then, since End takes the same mutex.
    if (!_queue.PushJob(std::function<void()>(run)))
        run();
}

SaveWriter::Waited SaveWriter::AwaitSlot(const std::wstring& slot, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    std::unique_lock<std::mutex> lock(_pending->mutex);
    while (_pending->jobs.contains(slot)) {
        // The player is ending: the line that waits gives way, and the exit waits for every write.
        if (Os::TerminationRequested()) {
            lock.unlock();
            ZAV_LOG(L"the wait for slot '{}' stopped: the player is asked to end", slot);
            return Waited::stopped;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            lock.unlock();
            ZAV_LOG_ERROR(L"slot '{}' is still being written after {} ms; going on without it", slot, bound.count());
            return Waited::timed_out;
        }
        // Sleeps at most kWaitSlice at a time, because a termination request does not signal this
        // condition and has to be polled.
        _pending->ended.wait_for(lock, std::min<std::chrono::steady_clock::duration>(end - now, kWaitSlice));
    }
    // Erasing reports a failure once: a second wait gives written, as does a slot that was never
    // queued.
    return _pending->failed.erase(slot) == 0 ? Waited::written : Waited::failed;
}

bool SaveWriter::AwaitAll(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(_pending->mutex);
    // Returns at once when no job is counted; failed writes do not change the result.
    if (_pending->ended.wait_for(lock, bound, [&] { return _pending->total == 0; }))
        return true;
    lock.unlock();
    ZAV_LOG_ERROR(L"the saves' files are still being written after {} ms; going on without them", bound.count());
    return false;
}

bool SaveWriter::IsBeingWritten(const std::wstring& slot) const
{
    std::lock_guard<std::mutex> lock(_pending->mutex);
    return _pending->jobs.contains(slot);
}

}  // namespace zav
