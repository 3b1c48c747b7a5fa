// A named pool of worker threads taking jobs from one first-in first-out list. Each accepted job
// hands back a future that becomes ready once the job has run, or broken once it has been dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zav::CoreUtility {

class ConcurrentJobQueue {
public:
    ConcurrentJobQueue(const std::string& name, std::int32_t threadCount);
    // Runs every job queued so far before returning.
    ~ConcurrentJobQueue();
    ConcurrentJobQueue(const ConcurrentJobQueue&) = delete;
    ConcurrentJobQueue& operator=(const ConcurrentJobQueue&) = delete;
    ConcurrentJobQueue(ConcurrentJobQueue&&) = delete;
    ConcurrentJobQueue& operator=(ConcurrentJobQueue&&) = delete;

    bool Start();
    // Refuses (empty optional, job left with the caller) an empty job or a queue that is not processing.
    std::optional<std::future<void>> PushJob(std::function<void()>&& job);
    bool Is_Processing() const;
    // Drops every job no worker has taken yet; their futures report a broken promise. Any thread.
    void ClearJobs();
    // Lets every job queued so far run, then stops and joins the workers.
    void Finish_Wait();
    // Drops the jobs not yet started, lets the running ones end, then stops and joins the workers.
    void Finish_Immediate();
    // After a finish: starts the same number of workers again.
    bool Restart();

private:
    void WorkerLoop();
    void Finish();

    std::string _name;
    std::vector<std::thread> _workers;
    std::int32_t _threadCount;
    std::deque<std::function<void()>> _jobs;
    std::atomic<bool> _stop{false};
    std::condition_variable _condition;
    // Guards _jobs, and _workers too: other threads ask Is_Processing while a finish empties it.
    mutable std::mutex _mutex;
};

}  // namespace zav::CoreUtility
