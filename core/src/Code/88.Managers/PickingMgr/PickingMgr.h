// Picking: the touch candidates an update step collects and settles. No object offers itself yet.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CPickingMgr : public CoreUtility::Singleton<CPickingMgr> {
public:
    CPickingMgr() = default;

    // Settles this step's touch candidates and clears the list; the list is always empty yet.
    void Evaluate() {}
};

}  // namespace zav
