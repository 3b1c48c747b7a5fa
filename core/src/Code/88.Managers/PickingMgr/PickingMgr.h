// Picking: the touch candidates that clickable objects offer during an update step, settled once per
// step. The current screen space's touch filter range decides: every candidate's callback runs, or
// only the front-most one's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CPickingMgr : public CoreUtility::Singleton<CPickingMgr> {
public:
    struct TouchCandidate {
        // The name of the object that was hit.
        std::wstring name;
        // Its world layer; greater is nearer the front.
        float depth = 0.0f;
        // What the object does when it is picked.
        std::function<void()> callback;
    };

    CPickingMgr() = default;

    void AddCandidate(TouchCandidate candidate);
    // Runs the callbacks the range allows and empties the list. An invalid range runs none and is
    // logged on every call. Candidates added while the callbacks run wait for the next step.
    void Evaluate();
    const std::vector<TouchCandidate>& GetCandidates() const { return _candidates; }

private:
    std::vector<TouchCandidate> _candidates;
};

}  // namespace zav
