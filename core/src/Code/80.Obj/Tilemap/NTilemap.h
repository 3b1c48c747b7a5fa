// A tile map as a scene object: made from a Tiled map under "Maps/", it draws nothing itself and is
// the parent that places, orders, scales and fades one tile-layer child per tile layer of the file.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class CTilemapBuffer;

class sTilemap : public NState_Abstract {
public:
    // Play state (playing), tweens, renderable, colour, transform and shader effects, in that order.
    sTilemap();
};

class NTilemap : public StateObj<sTilemap> {
public:
    explicit NTilemap(const std::wstring& name);
    ~NTilemap() override;

    // The map with its layers "<name>_<layer>" as children, the first at depth 0 and each next one
    // layer_spacing deeper; null when the map cannot be loaded. The caller places and adds it.
    static std::shared_ptr<NTilemap> Create(const std::wstring& name, const std::wstring& filepath,
                                            int32_t layer_spacing);
    // A saved map, without buffer or layers: the layers come back as its saved children.
    static std::shared_ptr<NTilemap> CreateFromData(const pugi::xml_node& obj_node);

    // Empty for a map restored from a save.
    const std::shared_ptr<CTilemapBuffer>& Buffer() const { return _buffer; }

private:
    std::shared_ptr<CTilemapBuffer> _buffer;
};

}  // namespace zav
