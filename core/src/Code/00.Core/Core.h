// The engine core: holds the shell and the stack of engine states.
#pragma once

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

    CoreApp::MyAppAbstract* GetApp() const { return _app; }

    // The engine-state stack; the back is the current state.
    std::deque<std::shared_ptr<VNState>> vnstates;

private:
    CoreApp::MyAppAbstract* _app;
};

}  // namespace zav
