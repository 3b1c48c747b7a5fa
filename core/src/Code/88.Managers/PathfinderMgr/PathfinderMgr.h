// The path finder: the walk area that characters walk through. No walk area is bound yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CPathfinderMgr : public CoreUtility::Singleton<CPathfinderMgr> {
public:
    CPathfinderMgr() = default;

    // Rebinds the walk area when the walk layer's name changed; there is none to bind yet.
    void Update() {}

    // The "CPathfinderMgr" element of a save document: the walk layer's name.
    bool SaveToData(pugi::xml_node parent);
    // From the parent's "CPathfinderMgr"; false without one.
    bool CreateFromData(const pugi::xml_node& parent);

    // The world position of a walk-grid cell's centre; none, after an error, without a walk area.
    static std::optional<CoreMath::Vector3f> TileToWorld(int32_t column, int32_t row);

private:
    // The tile layer characters walk on; nothing sets it yet.
    std::wstring _walk_tilelayer_name;
};

}  // namespace zav
