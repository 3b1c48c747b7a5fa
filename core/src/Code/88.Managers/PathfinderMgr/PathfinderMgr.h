// The path finder: the walk area that characters walk through. No walk area is bound yet.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class NObj;

class CPathfinderMgr : public CoreUtility::Singleton<CPathfinderMgr> {
public:
    CPathfinderMgr() = default;
    virtual ~CPathfinderMgr() = default;

    // Rebinds the walk area when the walk layer's name changed; there is none to bind yet.
    void Update() {}

    // The "CPathfinderMgr" element of a save document: the walk layer's name.
    bool SaveToData(pugi::xml_node parent);
    // From the parent's "CPathfinderMgr"; false without one.
    bool CreateFromData(const pugi::xml_node& parent);

    // The world position of a walk-grid cell's centre; none, after an error, without a walk area.
    virtual std::optional<CoreMath::Vector3f> TileToWorld(int32_t column, int32_t row);
    // Whether a tile layer or a model is bound as the walk area; none is yet.
    virtual bool HasWalkAreaObj() const { return false; }
    // The bound walk-area object; empty without one.
    virtual std::shared_ptr<NObj> GetWalkAreaObj() const { return nullptr; }
    // Unbinds the walk area.
    virtual void ClearWalkArea() {}
    // Stands an object with a terrain component on a model walk area; nothing without one.
    virtual void update_transform(NObj& /*obj*/, float /*height_offset*/) {}
    // The walk-area pixel of a cell's centre; none, after an error, without a walk area.
    virtual std::optional<CoreMath::Vector2i> TileToPixel(int32_t column, int32_t row);
    // The walk grid's cell width and height in pixels; (0, 0) without a walk area.
    virtual CoreMath::Vector2i GetCellSize() const { return {0, 0}; }

private:
    // The tile layer characters walk on; nothing sets it yet.
    std::wstring _walk_tilelayer_name;
};

}  // namespace zav
