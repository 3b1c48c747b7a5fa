// An image or named animation that stands on a cell of the walk area and changes cells only by tile
// moves. Its walk speed (ms per cell) also spreads its animation over one cell's walk.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CSpriteBuffer;

class sTileSprite : public NState_Abstract {
public:
    // Tile configuration, renderable, animation, transform, colour, play state (playing), tweens
    // (no plain or local moves), mask and shader effects, in that order.
    sTileSprite();
};

class NTileSprite : public StateObj<sTileSprite> {
public:
    explicit NTileSprite(const std::wstring& name);
    ~NTileSprite() override;

    // Null when the image cannot be loaded or no walk area is bound.
    static std::shared_ptr<NTileSprite> Create(const std::wstring& name, const std::wstring& filepath,
                                               const CoreMath::Vector2i& offset_from_tile_center);
    // A saved sprite: its components bring back image, cell, offset and route.
    static std::shared_ptr<NTileSprite> CreateFromData(const pugi::xml_node& obj_node);

    void Draw(double ms) override;
    bool DrawsOneSpriteQuad() const override { return true; }
    bool SaveObjToData(pugi::xml_node obj_node) override;

private:
    std::shared_ptr<CSpriteBuffer> _sprite_buffer;
};

}  // namespace zav
