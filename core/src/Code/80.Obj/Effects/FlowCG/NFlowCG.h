// A flowing image: one image that scrolls without end along one axis, wrapping around (clouds,
// water, a moving backdrop). The object stays in place; its program shifts where the texture is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CSpriteBuffer;
class NShader;
class NShader_FlowCGImpl;

class sFlowCG : public NState_Abstract {
public:
    // Renderable, animation, transform, colour, play state (playing), tweens and mask, in that order.
    sFlowCG();

    // 0 horizontal, 1 vertical: the axis that advances.
    uint8_t direction = 0;
    // Pixels per second, signed.
    float move_units_per_second = 0.0f;
    // The scroll on each axis, in pixels; the advancing one stays within (-size, size).
    CoreMath::Vector2f offset_px;
};

class NFlowCG : public StateObj<sFlowCG> {
public:
    explicit NFlowCG(const std::wstring& name);
    ~NFlowCG() override;

    // The image or animation (quoted or not), sized to one frame about its centre; not yet in the
    // scene. Null when the image cannot be loaded (the loader has logged why).
    static std::shared_ptr<NFlowCG> Create(const std::wstring& name, const std::wstring& image);
    // Null after a failed check.
    static std::shared_ptr<NFlowCG> CreateFromData(const pugi::xml_node& obj_node);

    // Advances the offset of the current axis unless the play state is paused.
    void Update(double ms) override;
    // Draws through the flow program, masked by the program itself.
    void Draw(double ms) override;
    // The object, then "properties": direction, speed and the "offset_px" child.
    bool SaveObjToData(pugi::xml_node obj_node) override;

private:
    // Made at the first draw, kept for the object's life; neither reverted nor saved.
    std::shared_ptr<CSpriteBuffer> _sprite_buffer;
    std::shared_ptr<NShader_FlowCGImpl> _program;
    std::shared_ptr<NShader> _effect;
};

}  // namespace zav
