// The path finder: the walk area that characters walk through. No walk area is bound yet.
#pragma once

#include <cstdint>
#include <optional>

#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CPathfinderMgr : public CoreUtility::Singleton<CPathfinderMgr> {
public:
    CPathfinderMgr() = default;

    // Rebinds the walk area when the walk layer's name changed; there is none to bind yet.
    void Update() {}

    // The world position of a walk-grid cell's centre; none, after an error, without a walk area.
    static std::optional<CoreMath::Vector3f> TileToWorld(int32_t column, int32_t row);
};

}  // namespace zav
