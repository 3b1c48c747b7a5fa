#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"

#include <utility>

namespace zav {

Texture::Texture() = default;
Texture::~Texture() = default;

bool Texture::loadFromData(Image::Image2D image)
{
    _image = std::move(image);
    return true;
}

CoreMath::Vector2i Texture::getSize() const { return {_image.size().x, _image.size().y}; }

}  // namespace zav
