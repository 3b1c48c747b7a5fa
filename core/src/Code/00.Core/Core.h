// The engine core: holds the shell, the stack of engine states and the queues of deferred work.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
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

    // Starts the engine: the managers (not for a headless host), the first engine state, the core
    // variables, the camera and the mouse cursor, then the layer manager with the initial script.
    bool Init();
    // Creates the managers in their fixed order; false when one of them cannot start.
    bool InitManagers();
    // The orderly shutdown; runs once per process and never for a headless host.
    void CloseEngine();

    // One pass of the shell's loop. Mode 0 paces the update steps; mode 1 runs one step with delta 0
    // and mode 2 one with the previous delta. True when an update step ran.
    bool Tick(int mode);
    // One update step.
    void Update(int mode);
    // The per-step pass over the managers.
    void UpdateManagers(double delta);
    // Runs the fixed-update steps that are due.
    void IsTimeToFixedUpdate();
    // Draws and presents one frame when one is due and it would differ from the last one drawn
    // (the render manager's frame signature); force draws regardless (save screenshots).
    void Draw(bool force);
    // Draw draws at all: the window is not minimised, drawing is on and the player is not throttled
    // in the background.
    bool DrawsFrames() const;
    // How long the shell's loop may wait for input before the core has work again, in nanoseconds:
    // without vsync until the next update or frame is due; with vsync, when the last draw presented
    // nothing, until a display period after it (a presented frame waited for the display itself).
    std::int64_t IdleWaitNs() const;
    // Sets the player's window title; nothing for other hosts.
    void UpdateWindowTitle();

    // What the window title is made of.
    struct WindowTitleInfo {
        std::wstring novel_title;
        std::wstring title_suffix;
        bool display_fps = false;
        bool display_ram = false;
        bool display_script = false;
        bool display_patch_source = true;
        uint32_t render_fps = 0;
        uint32_t update_fps = 0;
        uint64_t ram_mb = 0;
        // The main script's path as stored (leading '/'); empty without a parser manager.
        std::optional<std::wstring> script_path;
        // The overlay folder the main script came from ("Patch/"); empty for none.
        std::wstring patch_source;
    };
    // The title as UTF-8 text.
    static std::string MakeWindowTitle(const WindowTitleInfo& info);

    // Elapsed time the vsync pacing has not yet consumed.
    static double GetVsyncAccumulatorMs() { return s_vsyncAccumulatorMs; }
    // Tests run many engines in one process: forgets the tick's state, the close guard and the
    // log's switch to plain output.
    static void ResetProcessStateForTests();

    bool IsInitialised() const { return _initialised; }
    // A start-up step that cannot go on and has its whole reason: Init then fails without a failed
    // check, and the shell's fatal box gives the reason in place of its own text.
    void StopStart(std::wstring reason) { _startStopReason = std::move(reason); }
    const std::wstring& StartStopReason() const { return _startStopReason; }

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
    // The main and the immediate queue, for inspection on the core thread.
    const EventFunctionQueue& get_eventFunctionQueue() const { return _eventFunctionQueue; }
    const EventFunctionQueue& get_eventFunctionQueue_immediate() const { return _eventFunctionQueue_immediate; }

    CoreApp::MyAppAbstract* GetApp() const { return _app; }

    // The editor's jump to a script line: one zero-delta object update one line above it, so objects
    // created at or after the line read not_created and the next RemoveDead drops them.
    void RemoveEntitiesFromLine(int32_t line);

    // The engine-state stack; the back is the current state.
    std::deque<std::shared_ptr<VNState>> vnstates;

private:
    CoreApp::MyAppAbstract* _app;
    bool _initialised = false;
    std::wstring _startStopReason;
    // The last Draw presented a frame; when it was called.
    bool _presented = false;
    std::int64_t _draw_stamp_ns = 0;

    // The vsync pacing of a mode-0 tick; justApplied: the vsync value was set on this tick.
    bool TickVSync(int mode, bool justApplied);
    // After a paced step without vsync: while read text is skipped, further steps follow at once.
    void RunSkipSteps(int mode);

    // The tick's state, kept between ticks for the whole process.
    static inline bool s_lastVSync = false;
    static inline bool s_vsyncApplied = false;
    // Both stamps are now at their first use.
    static inline std::optional<int64_t> s_idleStamp;
    static inline bool s_idleSlept = false;
    static inline std::optional<int64_t> s_vsyncStamp;
    static inline double s_vsyncAccumulatorMs = 0.0;
    static inline int s_longFrameSkips = 0;
    // Set by the first CloseEngine that does its work; never cleared.
    static inline std::atomic<bool> s_closeGuard{false};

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

// The step size of the vsync pacing: 1000/60 ms outside play mode, 1000/120 ms in play mode with the
// low-CPU mode, else 2 ms.
double GetUpdateStepMs();

}  // namespace zav
