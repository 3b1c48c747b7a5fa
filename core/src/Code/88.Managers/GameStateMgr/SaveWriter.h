// The file writes of saves, run in order as jobs on a worker of their own while the game goes on.
// A slot with writes queued is being written until the last of them has ended; whoever reads or
// replaces its files waits for that first.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Code/90.Utility/ConcurrentJobQueue.h"

namespace zav {

class SaveWriter {
public:
    // How long a reader of a slot waits for its writes before it goes on without them.
    static constexpr std::chrono::milliseconds kWaitBound{10000};
    // A waiter looks for a termination request at least this often.
    static constexpr std::chrono::milliseconds kWaitSlice{100};

    SaveWriter();
    // Every queued write runs to its end first.
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // The job runs after every job queued before it, and reports its own errors; it answers whether
    // the slot's files are in place (a save can fail after them: they still hold it). The slot (its path text, empty for writes of no slot) is being written
    // until the job has ended. Without a worker the job runs here, now.
    void Queue(const std::wstring& slot, std::function<bool()> job);
    enum class Waited { written, failed, timed_out, stopped };
    // Until the slot's queued writes have ended, at most the bound: written at once when none is
    // queued; failed when the last of them failed, said once (the next wait finds the slot as it
    // is; the waiter tells what the slot holds); timed_out after one error line; stopped, the
    // writes still queued, once a termination request has come.
    Waited AwaitSlot(const std::wstring& slot, std::chrono::milliseconds bound = kWaitBound);
    // Until every queued write has ended, at most the bound; false, after one error line, when the
    // time ran out. A termination request does not cut it short: the exit's writes (the global
    // data last of all) wait here for the saves queued before them.
    bool AwaitAll(std::chrono::milliseconds bound = kWaitBound);
    bool IsBeingWritten(const std::wstring& slot) const;

private:
    struct Pending;
    // Shared with the queued jobs, which never reach the save-game manager itself.
    std::shared_ptr<Pending> _pending;
    // Last: gone, after its jobs, before anything they use.
    CoreUtility::ConcurrentJobQueue _queue;
};

}  // namespace zav
