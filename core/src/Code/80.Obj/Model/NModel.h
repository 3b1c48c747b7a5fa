// A 3D model in the scene: a binary glTF file under "Models/", loaded once per file into a shared
// model buffer and drawn with the object's transform, colour and camera relationship, lit by the
// scene's lights unless its own switch or light_mode says otherwise.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class CModelBuffer;

class sModel : public NState_Abstract {
public:
    // Renderable, transform (scale multiplier 100: file units times 100), colour, play state
    // (playing), tweens and shader effects, in that order.
    sModel();

    // Whether this model takes part in lighting.
    bool _light_apply = true;
};

class NModel : public StateObj<sModel> {
public:
    explicit NModel(const std::wstring& name);
    ~NModel() override;

    // filepath under "Models/"; null, after the error "could not create model", when the file gives
    // no model buffer. The caller places it and adds it to the scene.
    static std::shared_ptr<NModel> Create(const std::wstring& name, const std::wstring& filepath);
    static std::shared_ptr<NModel> CreateFromData(const pugi::xml_node& obj_node);

    void Draw(double ms) override;
    bool SaveObjToData(pugi::xml_node obj_node) override;

    // Shared with every model of the same file; never null on a created model.
    const std::shared_ptr<CModelBuffer>& ModelBuffer() const { return _modelBuffer; }

private:
    std::shared_ptr<CModelBuffer> _modelBuffer;
};

}  // namespace zav
