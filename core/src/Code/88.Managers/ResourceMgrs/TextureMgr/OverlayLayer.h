// One layer of a texture overlay: an image (by its script name, under "Images/") or a texture of the
// caller's, and where its top-left corner lands in the composed picture.
#pragma once

#include <string>

#include "Code/90.Utility/Vector.h"

namespace zav {

class Texture;

struct OverlayLayer {
    // Used only in messages when texture is given.
    std::wstring image;
    // Not owned; drawn in place of the image when set.
    Texture* texture = nullptr;
    // Pixels from the top-left corner of the composed picture.
    CoreMath::Vector2i offset;
};

}  // namespace zav
