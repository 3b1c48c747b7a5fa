#include "Code/88.Managers/PickingMgr/PickingMgr.h"

#include <utility>

namespace zav {

void CPickingMgr::AddCandidate(Candidate candidate) { _candidates.push_back(std::move(candidate)); }

void CPickingMgr::Evaluate()
{
    std::vector<Candidate> settled;
    settled.swap(_candidates);
    for (const Candidate& candidate : settled)
        if (candidate.action)
            candidate.action();
}

}  // namespace zav
