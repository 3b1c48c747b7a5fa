// The save writer's worker: jobs in the order they were queued, a slot being written until its last
// job has ended, a waiter told once of a failed write, and in one line of a wait that ran out; a
// termination request ends a slot's wait but not the wait for every write.
#include "Code/88.Managers/GameStateMgr/SaveWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Support/LogCapture.h"
#include "Support/TerminationRequests.h"

namespace zav {
namespace {

// Lets a held job go however the test ends, so the writer's end never waits for it forever.
struct Hold {
    std::promise<void> promise;
    std::shared_future<void> released = promise.get_future().share();
    bool done = false;
    void Release()
    {
        if (!std::exchange(done, true))
            promise.set_value();
    }
    ~Hold() { Release(); }
};

TEST(SaveWriter, JobsRunInTheirOrderAndASlotIsBeingWrittenUntilItsLastJobHasEnded)
{
    Hold hold;
    std::mutex mutex;
    std::vector<std::string> ran;
    SaveWriter writer;
    const auto job = [&](std::string name, bool held) {
        return [&, name, held] {
            if (held)
                hold.released.wait();
            std::lock_guard<std::mutex> lock(mutex);
            ran.push_back(name);
            return true;
        };
    };
    writer.Queue(L"/savedata/saveslot1", job("slot 1, first", true));
    writer.Queue(L"/savedata/saveslot2", job("slot 2", false));
    writer.Queue(L"/savedata/saveslot1", job("slot 1, second", false));
    EXPECT_TRUE(writer.IsBeingWritten(L"/savedata/saveslot1"));
    EXPECT_TRUE(writer.IsBeingWritten(L"/savedata/saveslot2"));
    // Nothing queued for it: no wait.
    EXPECT_EQ(writer.AwaitSlot(L"/savedata/saveslot3", std::chrono::milliseconds(0)), SaveWriter::Waited::written);

    hold.Release();
    EXPECT_EQ(writer.AwaitSlot(L"/savedata/saveslot1"), SaveWriter::Waited::written);
    EXPECT_FALSE(writer.IsBeingWritten(L"/savedata/saveslot1"));
    EXPECT_FALSE(writer.IsBeingWritten(L"/savedata/saveslot2"));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ran, (std::vector<std::string>{"slot 1, first", "slot 2", "slot 1, second"}));
}

TEST(SaveWriter, AWaiterLearnsOnceThatTheLastWriteFailedAndIsToldThatTheWaitRanOut)
{
    Testing::LogCapture log;
    Hold hold;
    SaveWriter writer;
    writer.Queue(L"/savedata/saveslot1", [] { return false; });
    EXPECT_EQ(writer.AwaitSlot(L"/savedata/saveslot1"), SaveWriter::Waited::failed);
    // Learnt once: the next waiter finds the slot as it is.
    EXPECT_EQ(writer.AwaitSlot(L"/savedata/saveslot1"), SaveWriter::Waited::written);
    // A later save that is written clears it.
    writer.Queue(L"/savedata/saveslot2", [] { return false; });
    writer.Queue(L"/savedata/saveslot2", [] { return true; });
    EXPECT_EQ(writer.AwaitSlot(L"/savedata/saveslot2"), SaveWriter::Waited::written);
    // The telling is the waiter's, which knows what the slot holds.
    EXPECT_EQ(log.Count("could not be written"), 0) << log.Text();

    writer.Queue(L"/savedata/saveslot1", [&] {
        hold.released.wait();
        return true;
    });
    EXPECT_EQ(writer.AwaitSlot(L"/savedata/saveslot1", std::chrono::milliseconds(1)), SaveWriter::Waited::timed_out);
    EXPECT_EQ(log.Count("slot '/savedata/saveslot1' is still being written after 1 ms"), 1) << log.Text();
    EXPECT_FALSE(writer.AwaitAll(std::chrono::milliseconds(1)));
    hold.Release();
    EXPECT_TRUE(writer.AwaitAll());
    EXPECT_EQ(log.Count("still being written after 1 ms"), 2) << log.Text();
}

TEST(SaveWriter, ATerminationRequestEndsASlotsWaitButNotTheWaitForEveryWrite)
{
    Testing::LogCapture log;
    Testing::TerminationRequests requests;
    Hold hold;
    SaveWriter writer;
    writer.Queue(L"/savedata/saveslot1", [&] {
        hold.released.wait();
        return true;
    });
    // Waiting, well within its bound, when the request comes.
    std::future<SaveWriter::Waited> slot =
        std::async(std::launch::async, [&] { return writer.AwaitSlot(L"/savedata/saveslot1"); });
    EXPECT_EQ(slot.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    requests.Request();
    EXPECT_EQ(slot.get(), SaveWriter::Waited::stopped);
    EXPECT_TRUE(writer.IsBeingWritten(L"/savedata/saveslot1"));
    // A slot with nothing queued is written, request or not.
    EXPECT_EQ(writer.AwaitSlot(L"/savedata/saveslot2"), SaveWriter::Waited::written);

    // The exit's writes come after every save: that wait goes on until the last has ended.
    std::future<bool> all = std::async(std::launch::async, [&] { return writer.AwaitAll(); });
    EXPECT_EQ(all.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    hold.Release();
    EXPECT_TRUE(all.get());
    EXPECT_EQ(log.Count("still being written"), 0) << log.Text();
}

}  // namespace
}  // namespace zav
