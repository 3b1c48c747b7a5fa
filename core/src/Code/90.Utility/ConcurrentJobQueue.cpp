#include "Code/90.Utility/ConcurrentJobQueue.h"

#include <exception>
#include <memory>
#include <utility>

#include "Platform/Console.h"
#include "Platform/Os.h"

namespace zav::CoreUtility {

ConcurrentJobQueue::ConcurrentJobQueue(const std::string& name, std::int32_t threadCount)
    : _name(name), _threadCount(threadCount)
{
    _stop.store(false);
    try {
        Start();
    } catch (...) {
        // Workers that did start must be joined before the members go away.
        Finish_Immediate();
        throw;
    }
}

ConcurrentJobQueue::~ConcurrentJobQueue()
{
    Finish_Wait();
}

bool ConcurrentJobQueue::Start()
{
    if (_threadCount <= 0)
        return true;
    {
        // Reserved up front so that appending a started thread cannot fail.
        std::lock_guard<std::mutex> lock(_mutex);
        _workers.reserve(_workers.size() + static_cast<std::size_t>(_threadCount));
    }
    for (std::int32_t i = 0; i < _threadCount; ++i) {
        std::thread worker([this] { WorkerLoop(); });
        std::lock_guard<std::mutex> lock(_mutex);
        _workers.push_back(std::move(worker));
    }
    return true;
}

std::optional<std::future<void>> ConcurrentJobQueue::PushJob(std::function<void()>&& job)
{
    if (!job)
        return std::nullopt;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> future = done->get_future();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // A finish sets _stop under this lock before it takes the leftovers, so nothing accepted
        // here can outlive the finish unrun and unbroken.
        if (_stop.load() || _workers.empty())
            return std::nullopt;
        _jobs.emplace_back([this, task = std::move(job), done] {
            try {
                task();
            } catch (const std::exception& e) {
                Console::Error{} << "job queue '" + _name + "': a job threw an exception:" << e.what();
            } catch (...) {
                Console::Error{} << "job queue '" + _name + "': a job threw an unknown exception";
            }
            done->set_value();
        });
    }
    _condition.notify_one();
    return future;
}

bool ConcurrentJobQueue::Is_Processing() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return !_stop.load() && !_workers.empty();
}

void ConcurrentJobQueue::ClearJobs()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        dropped.swap(_jobs);
    }
    // Destroyed outside the lock: a dropped job's captures may themselves push or clear.
}

void ConcurrentJobQueue::Finish_Wait()
{
    if (_stop.load())
        return;
    Finish();
}

void ConcurrentJobQueue::Finish_Immediate()
{
    if (_stop.load())
        return;
    ClearJobs();
    Finish();
}

void ConcurrentJobQueue::Finish()
{
    std::optional<std::future<void>> last = PushJob([this] { _stop.exchange(true); });
    if (!last)
        return;
    // Ready once every earlier job has been taken, or broken when another thread's ClearJobs
    // dropped it; in both cases the finish stops the workers itself.
    last->wait();

    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop.exchange(true);
        workers.swap(_workers);
    }
    _condition.notify_all();
    for (std::thread& worker : workers) {
        if (worker.joinable())
            worker.join();
    }

    // Jobs pushed behind the final one never run; dropping them breaks their promises so that
    // no waiter hangs.
    std::deque<std::function<void()>> leftover;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        leftover.swap(_jobs);
    }
    Os::BreakIfDebuggerPresent(leftover.empty());
}

bool ConcurrentJobQueue::Restart()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        Os::BreakIfDebuggerPresent(_workers.empty() && _stop.load());
        _stop.store(false);
    }
    Start();
    return true;
}

void ConcurrentJobQueue::WorkerLoop()
{
    while (!_stop.load()) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _condition.wait(lock, [this] { return !_jobs.empty() || _stop.load(); });
            // A stopped queue ends its workers even with jobs still queued.
            if (_stop.load())
                return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        if (job)
            job();
    }
}

}  // namespace zav::CoreUtility
