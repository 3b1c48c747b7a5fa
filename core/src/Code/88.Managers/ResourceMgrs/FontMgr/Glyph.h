// One rendered glyph of a font for one code point, size, bold flag and outline thickness: its
// advances, its quads for horizontal and vertical text and its own one-channel texture, which has a
// one-pixel empty border around the glyph's pixels. Rows of the texture are stored top row first.
#pragma once

#include <cstdint>
#include <memory>

#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Rect.h"

namespace zav {

struct Glyph {
    // 1 when the bitmap has a width and a height (the glyph then has a texture).
    int32_t hasBitmap = 0;
    float advance = 0.0f;
    float verticalAdvance = 0.0f;
    // Relative to the pen on the baseline, y down.
    CoreMath::Rect<float> bounds;
    CoreMath::Rect<float> verticalBounds;
    std::unique_ptr<Texture> texture;
    // (1, 1, width + 2, rows + 2): the glyph's pixels inside the texture and the texture's size.
    CoreMath::Rect<int> textureRect;
    CoreMath::Rect<float> textureCoords;
};

}  // namespace zav
