// The picture a text box's whole-text method draws, kept on the GPU and never read back: a render
// target with the letters that have settled, used again for the box's next texts while they fit.
// When letters change (a flow reaches them, a read fade moves on) only the places they cover are
// drawn again, and letters still fading in are drawn over a copy of it in a second target, so a
// flowing text's settled letters are not drawn again every frame. Each redrawn place is cleared and
// gets every letter that reaches into it, in the passes' order, so the pixels are those of the
// whole text drawn at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "Code/81.Components/Buffers/TextboxBuffer.h"
#include "Code/90.Utility/Colour.h"
#include "Code/90.Utility/Range.h"
#include "Code/90.Utility/Vector.h"

namespace zav::Gfx {
class Texture2D;
}

namespace zav {

class NFace;
class NTextbox;
class RenderBuffer;

class TextPicture {
public:
    // Where the letters go: the size of the area drawn (target pixels from its top-left corner),
    // the text's origin in it and the colour the area starts from.
    struct Area {
        CoreMath::Vector2i size{0, 0};
        glm::vec3 origin{0.0f};
        CoreMath::Colour clear;
        bool operator==(const Area&) const = default;
    };

    TextPicture();
    ~TextPicture();
    TextPicture(const TextPicture&) = delete;
    TextPicture& operator=(const TextPicture&) = delete;

    // Makes sure a target holds the area, keeping the present one while the area fits; false when
    // none can be made.
    bool Reserve(const Area& area);
    // After Reserve: brings the picture to the letters, drawing only what changed since the last
    // update; a changed area, layout or shadow pass starts from a cleared target. False when the
    // target for fading letters cannot be made.
    bool Update(NTextbox& box, const CTextboxBuffer::Letters& letters);
    // The next update starts from a cleared target; the targets are kept.
    void Forget() { _valid = false; }

    // The texture to show, null before the first update. The area lies at the texture's origin,
    // its top row at row area height - 1, so drawing into it works out to the same pixels as into
    // a target of the area's own size.
    Gfx::Texture2D* GetTexture() const;
    CoreMath::Vector2i GetTargetSize() const { return _target_size; }

private:
    // Area pixels from its top-left corner.
    using Region = CoreMath::Range2Di;

    // Where the letter's passes can touch the target; empty when they draw nothing there.
    Region BoundsOf(NFace* face, bool shadow_pass) const;
    // The letters' bounds, merged where they touch, in letter order.
    std::vector<Region> RegionsOf(std::span<const size_t> letters) const;
    // Clears each region and draws into it, limited to it, the passes of the letters that reach it.
    void Redraw(RenderBuffer& target, NTextbox& box, const std::vector<Region>& regions,
                std::span<const CTextboxBuffer::Letter> letters) const;

    std::unique_ptr<RenderBuffer> _settled;
    std::unique_ptr<RenderBuffer> _fading;
    CoreMath::Vector2i _target_size{0, 0};
    CoreMath::Vector2i _fading_size{0, 0};
    bool _showing_fading = false;
    bool _shown = false;
    // _settled holds _drawn for _faces on _area's colour.
    bool _valid = false;
    Area _area;
    Area _reserved;
    bool _shadow_pass = false;
    // Per letter: its face, its bounds, and the alpha it has in _settled (0: not there).
    std::vector<NFace*> _faces;
    std::vector<Region> _bounds;
    std::vector<float> _drawn;
};

}  // namespace zav
