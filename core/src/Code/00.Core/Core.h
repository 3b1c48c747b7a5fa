// The engine core: holds the shell and the stack of engine states.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>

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

    // Drops every queued event function whose kind is not kept.
    void ClearEventFunctions(const std::set<EventFunctionKind>& kindsToKeep);
    // True when an event function of this kind is queued.
    bool HasQueuedEventOfKind(EventFunctionKind kind) const;

    CoreApp::MyAppAbstract* GetApp() const { return _app; }

    // The editor's jump to a script line: one zero-delta object update one line above it, so objects
    // created at or after the line read not_created and the next RemoveDead drops them.
    void RemoveEntitiesFromLine(int32_t line);

    // The engine-state stack; the back is the current state.
    std::deque<std::shared_ptr<VNState>> vnstates;

private:
    CoreApp::MyAppAbstract* _app;
};

}  // namespace zav
