// The scene's sky: six images joined into a cube map and drawn around the eye before everything
// else, so that all other objects cover it.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class CCubeBuffer;
class TextureCube;

class sSkybox : public NState_Abstract {
public:
    // Transform, colour, play state (playing) and tweens, in that order: no renderable, so the sky
    // box never enters the ordinary draw list.
    sSkybox();
};

class NSkybox : public StateObj<sSkybox> {
public:
    explicit NSkybox(const std::wstring& name);
    ~NSkybox() override;

    // Six image names under "Images/" in argument order; null when the cube texture cannot be
    // loaded (it has logged why). Not updated; the caller adds it.
    static std::shared_ptr<NSkybox> Create(const std::wstring& name, const std::array<std::wstring, 6>& faces);
    static std::shared_ptr<NSkybox> CreateFromData(const pugi::xml_node& obj_node);

    void Draw(double ms) override;
    bool SaveObjToData(pugi::xml_node obj_node) override;

private:
    std::shared_ptr<TextureCube> _cubeTexture;
    std::shared_ptr<CCubeBuffer> _cubeBuffer;
};

}  // namespace zav
