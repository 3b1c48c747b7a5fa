#include "Code/88.Managers/PickingMgr/PickingMgr.h"

#include <utility>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"

namespace zav {

namespace {

// The current screen space's range; an unfiltered screen space has no entry.
TouchFilterRange CurrentRange()
{
    if (!CoreHelper::SysVars_Exists())
        return TouchFilterRange::accept_all;
    const SysVars::TouchFilterRangeStates& ranges = CoreHelper::SysVars().touchFilterRange.getCurVal();
    const auto found = ranges.find(SysVars::GetCurrentScreenspaceName());
    return found == ranges.end() ? TouchFilterRange::accept_all : found->second;
}

void Run(const CPickingMgr::TouchCandidate& candidate)
{
    if (candidate.callback)
        candidate.callback();
}

}  // namespace

void CPickingMgr::AddCandidate(TouchCandidate candidate) { _candidates.push_back(std::move(candidate)); }

void CPickingMgr::Evaluate()
{
    // Emptied before any callback runs, so one that adds a candidate or settles again cannot
    // disturb the walk.
    std::vector<TouchCandidate> settled;
    settled.swap(_candidates);
    const TouchFilterRange range = CurrentRange();
    switch (range) {
    case TouchFilterRange::accept_all:
        for (const TouchCandidate& candidate : settled)
            Run(candidate);
        break;
    case TouchFilterRange::accept_topmost_only: {
        const TouchCandidate* front = nullptr;
        for (const TouchCandidate& candidate : settled)
            if (!front || candidate.depth > front->depth)
                front = &candidate;
        if (front)
            Run(*front);
        break;
    }
    default:
        ZAV_LOG_ERROR(L"CPickingMgr. Invalid button filter range: {}", static_cast<int32_t>(range));
        break;
    }
}

}  // namespace zav
