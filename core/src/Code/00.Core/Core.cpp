#include "Code/00.Core/Core.h"

#include "Code/00.Core/VNState.h"

namespace zav {

CoreMgr::CoreMgr(CoreApp::MyAppAbstract* app) : _app(app) {}

CoreMgr::~CoreMgr() { vnstates.clear(); }

void CoreMgr::ClearEventFunctions(const std::set<EventFunctionKind>& kindsToKeep)
{
    (void)kindsToKeep;  // no queues yet
}

}  // namespace zav
