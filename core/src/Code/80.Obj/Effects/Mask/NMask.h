// A mask object: holds an image or animation that other objects are cut by (where it is opaque they
// show, or the reverse for an inverse mask). It never draws its mask; an optional overlay image is
// drawn at its place like a sprite.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"

namespace zav {

class CSpriteBuffer;

class sMask : public NState_Abstract {
public:
    // Renderable, animation, transform, colour, play state (playing), tweens and mask, in that order.
    sMask();
};

class NMask : public StateObj<sMask> {
public:
    explicit NMask(const std::wstring& name);
    ~NMask() override;

    // The mask image or animation, with an optional overlay of the same size (empty for none).
    // Placed on 2DView and sized to one frame about its centre; not yet in the scene. Null after
    // "could not load from: '{}'" when either cannot be loaded.
    static std::shared_ptr<NMask> Create(const std::wstring& name, const std::wstring& mask,
                                         const std::wstring& overlay);
    // A saved mask, made again from its two names. Null after a failed check.
    static std::shared_ptr<NMask> CreateFromData(const pugi::xml_node& obj_node);

    bool SaveObjToData(pugi::xml_node obj_node) override;
    // Advances the overlay's own animation too.
    void Update(double ms) override;
    // Draws the overlay, if any, at the mask's place.
    void Draw(double ms) override;

    const std::wstring& GetMaskName() const { return mask_filepath_or_anim_name; }
    const std::wstring& GetOverlayName() const { return mask_overlay_filepath_or_anim_name; }

private:
    std::shared_ptr<CSpriteBuffer> _sprite_buffer;
    std::wstring mask_filepath_or_anim_name;
    std::wstring mask_overlay_filepath_or_anim_name;
    // The overlay, kept apart from the record so that an animated mask plays on and masked objects
    // always read the mask's current frame; swapped into the record for the overlay's draw.
    CSpriteAnimationCtrl _overlay;
};

}  // namespace zav
