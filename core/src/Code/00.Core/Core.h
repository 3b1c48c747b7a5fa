// The engine core: holds the shell, the stack of engine states and the queues of deferred work.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "Code/00.Core/EventFunction.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

namespace CoreApp {
class MyAppAbstract;
}
class VNState;

class CoreMgr : public CoreUtility::Singleton<CoreMgr> {
public:
    // The shell is not owned; it outlives the core.
    explicit CoreMgr(CoreApp::MyAppAbstract* app);
    virtual ~CoreMgr();

    // An event function waiting in a queue, with the main script's read line at its push.
    struct QueuedEventFunction {
        int32_t line = 0;
        EventFunction function;
        // Set by a clear while the entry waits in a batch taken out for running; it is then skipped.
        bool dropped = false;
    };
    using EventFunctionQueue = std::deque<QueuedEventFunction>;

    // Queue deferred work for the core thread; callable from any thread. The mode decides what
    // happens to a queued entry of the same kind and id.
    void PushEventFunction(const EventFunction& function, EventFunctionPushMode mode);
    void PushEventFunction_immediate(const EventFunction& function, EventFunctionPushMode mode);
    void PushEventFunction_lazy(const EventFunction& function, EventFunctionPushMode mode);
    // Runs the main, immediate and lazy queues in turn; unless forced, the main queue gives the rest
    // of its entries back when the frame's work is due. True when any entry ran.
    bool RunEventFunctions(bool forced);
    // Drops every queued event function whose kind is not kept. Entries of kind 1 and compulsory
    // entries are never dropped.
    void ClearEventFunctions(const std::set<EventFunctionKind>& kindsToKeep);
    // Drops every queued event function of these kinds, with the same exceptions.
    void RemoveEventFunctions(const std::set<EventFunctionKind>& kinds);
    // True when an event function of this kind is queued.
    bool HasQueuedEventOfKind(EventFunctionKind kind) const;
    // The main queue, for inspection on the core thread.
    const EventFunctionQueue& get_eventFunctionQueue() const { return _eventFunctionQueue; }

    CoreApp::MyAppAbstract* GetApp() const { return _app; }

    // The editor's jump to a script line: one zero-delta object update one line above it, so objects
    // created at or after the line read not_created and the next RemoveDead drops them.
    void RemoveEntitiesFromLine(int32_t line);

    // The engine-state stack; the back is the current state.
    std::deque<std::shared_ptr<VNState>> vnstates;

private:
    CoreApp::MyAppAbstract* _app;

    // The queue-side steps; the caller holds _eventFunctionMutex.
    static void PushLocked(EventFunctionQueue& queue, const EventFunction& function, EventFunctionPushMode mode,
                           int32_t line);
    void DropLocked(const std::set<EventFunctionKind>& kinds, bool dropListed);
    // Runs one queue's entries; true when any ran.
    bool ProcessEventFunctions(EventFunctionQueue& queue, bool allowYield);
    // The main queue's unrun entries go back to its front, as if they had never been taken out.
    void RequeueLocked(EventFunctionQueue& remaining);

    EventFunctionQueue _eventFunctionQueue;
    EventFunctionQueue _eventFunctionQueue_immediate;
    EventFunctionQueue _eventFunctionQueue_lazy;
    // Batches taken out of a queue and not yet run to their end (running an entry may run the
    // queues again, so there can be several). Clears reach their entries through here.
    std::vector<EventFunctionQueue*> _eventFunctionBatches;
    // Guards the three queues and the batches.
    mutable std::mutex _eventFunctionMutex;
};

}  // namespace zav
