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
    virtual ~CPathfinderMgr() = default;

    // Rebinds the walk area when the walk layer's name changed; there is none to bind yet.
    void Update() {}

    // The world position of a walk-grid cell's centre; none, after an error, without a walk area.
    static std::optional<CoreMath::Vector3f> TileToWorld(int32_t column, int32_t row);
    // The walk-area pixel of a cell's centre; none, after an error, without a walk area.
    virtual std::optional<CoreMath::Vector2i> TileToPixel(int32_t column, int32_t row);
    // The walk grid's cell width and height in pixels; (0, 0) without a walk area.
    virtual CoreMath::Vector2i GetCellSize() const { return {0, 0}; }
};

}  // namespace zav
