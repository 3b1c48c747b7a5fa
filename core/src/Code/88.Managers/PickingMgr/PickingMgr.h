// Picking: the touch candidates that clickable objects offer during an update step, settled once
// per step after the object pass. Every candidate's action runs, in the order offered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CPickingMgr : public CoreUtility::Singleton<CPickingMgr> {
public:
    struct Candidate {
        // The offering object's name.
        std::wstring name;
        float depth = 0.0f;
        std::function<void()> action;
    };

    CPickingMgr() = default;

    void AddCandidate(Candidate candidate);
    // Runs the actions of this step's candidates and empties the list; candidates offered while
    // they run wait for the next step.
    void Evaluate();
    const std::vector<Candidate>& GetCandidates() const { return _candidates; }

private:
    std::vector<Candidate> _candidates;
};

}  // namespace zav
