// The path finder: the walk area that characters walk through. No walk area is bound yet.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CPathfinderMgr : public CoreUtility::Singleton<CPathfinderMgr> {
public:
    CPathfinderMgr() = default;

    // Rebinds the walk area when the walk layer's name changed; there is none to bind yet.
    void Update() {}
};

}  // namespace zav
