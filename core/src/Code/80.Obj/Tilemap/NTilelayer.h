// One tile layer of a tile map as a scene object: draws that layer of the shared map buffer with its
// own transform, colour, blend mode and effects. The path finder and the tile colliders read its
// cells through Buffer() and _layer_name.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class CTilemapBuffer;

class sTilelayer : public NState_Abstract {
public:
    // Play state (playing), tweens, renderable, colour, transform and shader effects, in that order.
    sTilelayer();
};

class NTilelayer : public StateObj<sTilelayer> {
public:
    explicit NTilelayer(const std::wstring& name);
    ~NTilelayer() override;

    // filepath as the script wrote it, under "Maps/"; null when the map cannot be loaded.
    static std::shared_ptr<NTilelayer> Create(const std::wstring& name, const std::wstring& filepath,
                                              const std::wstring& layer_name);
    // Made again from the saved map path and layer name; null after a failed check.
    static std::shared_ptr<NTilelayer> CreateFromData(const pugi::xml_node& obj_node);

    void Draw(double ms) override;
    // Unbinds the walk area when it is this layer.
    void OnRunStateTerminated() override;
    bool SaveObjToData(pugi::xml_node obj_node) override;

    // The map buffer; null after a failed check when there is none.
    std::shared_ptr<CTilemapBuffer> Buffer() const;

    // The layer's name in the map file.
    std::wstring _layer_name;

private:
    std::shared_ptr<CTilemapBuffer> _buffer;
};

}  // namespace zav
