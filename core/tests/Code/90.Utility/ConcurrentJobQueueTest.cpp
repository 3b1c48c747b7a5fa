/*
 * Exercises a job queue with worker threads: pushing, clearing, both ways to finish, restarting,
 * destruction and jobs that throw. PushJob gives an optional future, empty when the job is
 * refused, and the tests read from that future whether a job ran or was dropped. Where timing
 * matters, a first job holds the single worker at a gate promise while more jobs queue up behind
 * it. Locals that jobs refer to are declared before the queue, so the queue and its workers are
 * gone before those locals are. Bodies that could block for ever go through RunWithin.
 */
#include "Code/90.Utility/ConcurrentJobQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Platform/Console.h"

namespace {

using zav::CoreUtility::ConcurrentJobQueue;
using namespace std::chrono_literals;
using FinishCall = void (ConcurrentJobQueue::*)();

// Both finishes as member pointers, so that one test body can run with either of them or with a
// pair of them.
const FinishCall kFinishes[] = {&ConcurrentJobQueue::Finish_Wait, &ConcurrentJobQueue::Finish_Immediate};
const char* FinishName(FinishCall finish)
{
    return finish == &ConcurrentJobQueue::Finish_Wait ? "Finish_Wait" : "Finish_Immediate";
}

// Runs the body on its own thread; a hang aborts the test program instead of blocking the run.
void RunWithin(std::chrono::seconds limit, const std::function<void()>& body)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // Capturing by reference holds because RunWithin either joins this thread or aborts; it does
    // not return while the body runs. An ASSERT that fails leaves only the body, so the promise is
    // still fulfilled and no hang is reported.
    std::thread runner([&] {
        body();
        done.set_value();
    });
    if (finished.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "the job queue hung for more than %lld s\n", static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // A stuck thread cannot be stopped from outside, and joining it would block here too, so
        // ending the program is the way out.
        std::abort();
    }
    runner.join();
}

// A zero timeout polls without blocking. A broken promise counts as ready as well, so this means
// settled, not successful.
bool IsReady(std::future<void>& future) { return future.wait_for(0s) == std::future_status::ready; }

// Waits until the future is settled and uses it up, since get() may be called once for a
// std::future. Call IsReady first where both are needed. An error other than a std::future_error
// passes through to the caller.
bool IsBroken(std::future<void>& future)
{
    try {
        future.get();
        return false;
    } catch (const std::future_error& e) {
        return e.code() == std::future_errc::broken_promise;
    }
}

TEST(ConcurrentJobQueue, FinishWaitRunsEveryPushedJob)
{
    struct Case {
        const char* name;
        int threads;
    };
    for (const Case& c : {Case{"", 1}, Case{"many", 32}}) {
        SCOPED_TRACE(c.threads);
        // Up to 32 workers add to it at once, hence the atomic.
        std::atomic<int> counter{0};
        ConcurrentJobQueue queue(c.name, c.threads);
        ASSERT_TRUE(queue.Is_Processing());
        for (int i = 0; i < 10000; ++i)
            ASSERT_TRUE(queue.PushJob([&counter] { counter.fetch_add(1); }).has_value());
        queue.Finish_Wait();
        EXPECT_EQ(counter.load(), 10000);
        EXPECT_FALSE(queue.Is_Processing());
    }
}

TEST(ConcurrentJobQueue, OneWorkerRunsJobsInPushOrder)
{
    std::vector<int> order;  // only the single worker touches it until the finish joins it
    ConcurrentJobQueue queue("logmgr", 1);
    for (int i = 0; i < 1000; ++i)
        queue.PushJob([&order, i] { order.push_back(i); });
    queue.Finish_Wait();
    ASSERT_EQ(order.size(), 1000u);
    // The values pushed are the distinct numbers 0 to 999, so a sorted list of 1000 entries can
    // only be the push order.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(ConcurrentJobQueue, AFinishedQueueRefusesJobsAndIgnoresASecondFinish)
{
    for (FinishCall first : kFinishes) {
        // Two finishes in two positions give four orders, including the same finish twice.
        for (FinishCall second : kFinishes) {
            SCOPED_TRACE(std::string(FinishName(first)) + " then " + FinishName(second));
            ConcurrentJobQueue queue("q", 2);
            (queue.*first)();
            (queue.*second)();
            EXPECT_FALSE(queue.Is_Processing());
            std::function<void()> job = [] {};
            // std::move is only a cast, so the job is lost only if PushJob really takes it. The
            // next check requires that a refusal happens before that.
            EXPECT_FALSE(queue.PushJob(std::move(job)).has_value());
            EXPECT_TRUE(static_cast<bool>(job)) << "a refused job stays with the caller";
        }
    }
}

TEST(ConcurrentJobQueue, RefusesEveryJobWithoutWorkersAndEveryEmptyJob)
{
    // Zero and a negative count both have to give a queue that is not processing from the start,
    // and both finishes must return on it.
    for (int threads : {0, -3}) {
        SCOPED_TRACE(threads);
        // A faulty finish would wait for ever on a final job that no worker can run.
        RunWithin(10s, [threads] {
            ConcurrentJobQueue idle("idle", threads);
            EXPECT_FALSE(idle.Is_Processing());
            std::function<void()> job = [] {};
            EXPECT_FALSE(idle.PushJob(std::move(job)).has_value());
            EXPECT_TRUE(static_cast<bool>(job));
            idle.Finish_Wait();
            idle.Finish_Immediate();
        });
    }

    ConcurrentJobQueue running("running", 1);
    // Calling an empty std::function throws std::bad_function_call, so such a job is refused at
    // the push. The refusal must not stop the queue, which the next job shows by running.
    EXPECT_FALSE(running.PushJob(std::function<void()>{}).has_value());
    EXPECT_TRUE(running.Is_Processing());
    auto after = running.PushJob([] {});
    ASSERT_TRUE(after.has_value());
    after->wait();
}

TEST(ConcurrentJobQueue, ClearJobsBreaksTheQueuedFuturesAndTheQueueGoesOn)
{
    RunWithin(30s, [] {
        std::promise<void> gate;
        // A shared future can be copied into the job, which then waits on its own copy while this
        // thread keeps the promise.
        std::shared_future<void> opened = gate.get_future().share();
        std::promise<void> started;
        std::atomic<int> ran{0};
        ConcurrentJobQueue queue("logmgr", 1);
        auto running = queue.PushJob([&started, opened] {
            started.set_value();
            opened.wait();
        });
        started.get_future().wait();  // the worker holds the first job; the rest stay queued

        std::vector<std::future<void>> queued;
        for (int i = 0; i < 5; ++i)
            queued.push_back(*queue.PushJob([&ran] { ran.fetch_add(1); }));
        queue.ClearJobs();
        // A dropped job takes its promise with it, and a promise destroyed without a result gives
        // the waiting future broken_promise.
        for (auto& future : queued)
            EXPECT_TRUE(IsBroken(future));

        EXPECT_TRUE(queue.Is_Processing());
        // Pushed while the worker is still held, so it shows that clearing affects the jobs queued
        // at that moment and not the ones that follow. Of the six counting jobs just this one
        // runs, so ran ends at 1.
        auto later = queue.PushJob([&ran] { ran.fetch_add(1); });
        gate.set_value();
        later->get();
        running->get();
        EXPECT_EQ(ran.load(), 1);
    });
}

TEST(ConcurrentJobQueue, FinishImmediateDropsQueuedJobsAndLetsTheRunningOneEnd)
{
    RunWithin(30s, [] {
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::promise<void> started;
        std::atomic<int> ran{0};
        ConcurrentJobQueue queue("CStreamLoadMgr", 1);
        auto running = queue.PushJob([&, opened] {
            started.set_value();
            opened.wait();
            ran.fetch_add(1);
        });
        started.get_future().wait();

        std::vector<std::future<void>> queued;
        for (int i = 0; i < 5; ++i)
            queued.push_back(*queue.PushJob([&ran] { ran.fetch_add(1); }));
        // The finish waits for the running job, which waits for the gate that this thread opens.
        // Called here directly, it would block for ever.
        std::thread finisher([&queue] { queue.Finish_Immediate(); });
        // Opening the gate before the drop would let the worker take queued jobs, and ran could
        // exceed 1. Waiting for the first queued future fixes the order.
        queued.front().wait();  // broken once the finish has dropped the queue
        gate.set_value();
        finisher.join();

        EXPECT_EQ(ran.load(), 1);
        EXPECT_FALSE(IsBroken(*running));
        for (auto& future : queued)
            EXPECT_TRUE(IsBroken(future));
    });
}

TEST(ConcurrentJobQueue, FinishImmediateThenRestartProcessesAgain)
{
    std::atomic<int> counter{0};
    ConcurrentJobQueue queue("CStreamLoadMgr", 32);
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 10000; ++i)
        futures.push_back(*queue.PushJob([&counter] { counter.fetch_add(1); }));
    // How many of the 10000 jobs have run by now depends on timing, so the test compares two
    // counts instead of expecting a number.
    queue.Finish_Immediate();
    EXPECT_FALSE(queue.Is_Processing());

    // Every future is settled: ready for the jobs that ran, broken for the dropped ones.
    int ran = 0;
    for (auto& future : futures) {
        // Polling is enough, because the finish has to settle the futures before it returns. A
        // future that is still pending here would mean a job was lost.
        ASSERT_TRUE(IsReady(future));
        if (!IsBroken(future))
            ++ran;
    }
    // A job that ran left an unbroken future and added 1 to the counter, so both ways of counting
    // must agree.
    EXPECT_EQ(ran, counter.load());
    EXPECT_LE(counter.load(), 10000);

    EXPECT_TRUE(queue.Restart());
    EXPECT_TRUE(queue.Is_Processing());
    auto again = queue.PushJob([&counter] { counter.fetch_add(1); });
    ASSERT_TRUE(again.has_value());
    again->get();
    EXPECT_EQ(counter.load(), ran + 1);
    queue.Finish_Immediate();
    EXPECT_FALSE(queue.Is_Processing());
}

TEST(ConcurrentJobQueue, DestroyingARunningQueueRunsEveryQueuedJob)
{
    RunWithin(30s, [] {
        std::atomic<int> counter{0};
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        // Held by pointer so that the test picks the moment of destruction.
        auto queue = std::make_unique<ConcurrentJobQueue>("logmgr", 1);
        // The gate keeps the jobs queued until just before the destructor starts.
        queue->PushJob([opened] { opened.wait(); });
        for (int i = 0; i < 500; ++i)
            queue->PushJob([&counter] { counter.fetch_add(1); });
        // The destructor waits for the queued jobs, so the gate has to open first; with these two
        // steps swapped, the reset would not return. The gate job does not count, which leaves
        // 500.
        gate.set_value();
        queue.reset();
        EXPECT_EQ(counter.load(), 500);
    });
}

TEST(ConcurrentJobQueue, ClearingAndPushingDuringAFinishNeverHangs)
{
    for (FinishCall finish : kFinishes) {
        SCOPED_TRACE(FinishName(finish));
        RunWithin(60s, [finish] {
            // The outcome depends on how the threads interleave, so many short rounds give the
            // clearing thread many chances to hit the finish at a bad moment.
            for (int round = 0; round < 200; ++round) {
                ConcurrentJobQueue queue("logmgr", 2);
                std::vector<std::future<void>> futures;
                for (int i = 0; i < 20; ++i)
                    futures.push_back(*queue.PushJob([] {}));

                // Another thread keeps clearing (often dropping the finish's own final job) and
                // pushing until the finish has returned.
                std::atomic<bool> finished{false};
                std::vector<std::future<void>> meddled;
                std::thread meddler([&] {
                    while (!finished.load()) {
                        queue.ClearJobs();
                        // Once the finish has begun, pushes may be refused, so just the accepted
                        // futures are kept. The list belongs to this thread until the join below.
                        if (auto future = queue.PushJob([] {}))
                            meddled.push_back(std::move(*future));
                        std::this_thread::yield();
                    }
                });
                (queue.*finish)();
                finished.store(true);
                meddler.join();

                EXPECT_FALSE(queue.Is_Processing());
                // Goes over pointers because vectors of futures cannot be copied into the list.
                // Which jobs ran varies between rounds, so it is enough that each future is
                // settled, with a result or broken.
                for (auto* list : {&futures, &meddled}) {
                    for (auto& future : *list)
                        ASSERT_TRUE(IsReady(future)) << "round " << round;
                }
            }
        });
    }
}

TEST(ConcurrentJobQueue, AJobThatThrowsIsReportedAndTheWorkerGoesOn)
{
    RunWithin(30s, [] {
        std::ostringstream errors;
        std::unique_ptr<zav::Console::Redirect> capture;
        // A plain bool is enough: the worker sets it before the future of that job is settled, and
        // get() makes the write visible here.
        bool after = false;
        ConcurrentJobQueue queue("loader", 1);
        // The worker prints on its own thread, so the capture is installed and removed there.
        queue.PushJob([&] { capture = std::make_unique<zav::Console::Redirect>(zav::Console::Channel::error, errors); });
        auto threw = queue.PushJob([] { throw std::runtime_error("boom"); });
        // An int is not a std::exception and has no what(), so it takes the path with the "unknown
        // exception" text.
        auto threwOther = queue.PushJob([] { throw 7; });
        auto later = queue.PushJob([&] {
            after = true;
            // The capture ends inside the last job, so after get() nothing writes to the stream
            // any more and the test can read it.
            capture.reset();
        });
        later->get();

        // The queue catches and prints the exception itself. The future then completes normally
        // and does not pass the exception on.
        EXPECT_NO_THROW(threw->get());
        EXPECT_NO_THROW(threwOther->get());
        EXPECT_TRUE(after);
        EXPECT_NE(errors.str().find("job queue 'loader': a job threw an exception: boom\n"), std::string::npos)
            << errors.str();
        EXPECT_NE(errors.str().find("job queue 'loader': a job threw an unknown exception\n"), std::string::npos)
            << errors.str();
    });
}

TEST(ConcurrentJobQueue, AJobCanPushAnotherJob)
{
    // Jobs run outside the lock; a job that pushes would otherwise deadlock its worker.
    RunWithin(30s, [] {
        std::promise<void> innerRan;
        ConcurrentJobQueue queue("q", 1);
        // With one worker, the inner job can start only after the outer one has returned, so the
        // push must queue it and not wait for it.
        queue.PushJob([&] { queue.PushJob([&] { innerRan.set_value(); }); });
        innerRan.get_future().wait();
    });
}

}  // namespace
