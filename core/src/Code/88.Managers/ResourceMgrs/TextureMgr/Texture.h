// An image resource: the pixels of one picture (RGBA8, bottom row first) and their size.
#pragma once

#include "Code/90.Utility/Vector.h"
#include "Platform/Image/Image2D.h"

namespace zav {

class Texture {
public:
    Texture();
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Replaces the pixels by the image.
    bool loadFromData(Image::Image2D image);
    // Width and height in pixels; (0, 0) without pixels.
    CoreMath::Vector2i getSize() const;
    const Image::Image2D& GetImageData() const { return _image; }

private:
    Image::Image2D _image;
};

}  // namespace zav
