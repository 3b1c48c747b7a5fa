// The plain image object of a scene: a background (bg) or a character or other image (cg), showing a
// still image or a named animation, drawn through a sprite buffer with its shader effects.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class CSpriteBuffer;

class sSprite : public NState_Abstract {
public:
    // Renderable, animation, transform, colour, play state (playing), tweens, mask and shader
    // effects, in that order.
    sSprite();
};

class NSprite : public StateObj<sSprite> {
public:
    NSprite(NType type, const std::wstring& name);
    ~NSprite() override;

    // type bg or cg; image is an image path under "Images/" or an animation name, quoted or not.
    // Sized to one frame with the origin at the centre (a background to the render size). Null when
    // the image cannot be loaded (the loader has logged why). The caller places it and adds it.
    static std::shared_ptr<NSprite> Create(NType type, const std::wstring& name, const std::wstring& image);
    // A saved cg or bg; the bounds come from the save. Null after a failed check.
    static std::shared_ptr<NSprite> CreateFromData(const pugi::xml_node& obj_node);

    void Draw(double ms) override;
    bool DrawsOneSpriteQuad() const override { return true; }
    // Only the plain kind: one derived from it may step on its own.
    bool CanRest() const override { return typeid(*this) == typeid(NSprite); }

    // Stretches a background whose image differs from the render size over the whole render size.
    void ApplyBackgroundSize();

private:
    // Made at the first draw; outside the records, so neither reverted nor saved.
    std::shared_ptr<CSpriteBuffer> _sprite_buffer;
};

}  // namespace zav
