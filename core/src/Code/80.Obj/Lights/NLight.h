// A point light for the lit drawing of 3D models: its position is its transform and its colour
// its colour component, both per script line. Lit models gather every light of the scene.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class sLight : public NState_Abstract {
public:
    // Renderable, transform, colour (opaque white), play state (playing) and tweens, in that order.
    sLight();
};

class NLight : public StateObj<sLight> {
public:
    // The most lights a scene may hold for lit models.
    static constexpr int g_max_lights = 12;

    explicit NLight(const std::wstring& name);
    ~NLight() override;

    // Updated once; the caller places it and adds it to the scene.
    static std::shared_ptr<NLight> Create(const std::wstring& name);
    static std::shared_ptr<NLight> CreateFromData(const pugi::xml_node& obj_node);

    // A red wireframe marker, shown only with the wireframe display or while the editor handles it.
    void Draw(double ms) override;
    bool SaveObjToData(pugi::xml_node obj_node) override;
};

}  // namespace zav
