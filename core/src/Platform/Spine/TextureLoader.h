// What the atlas asks of its user: load the image of a page when the atlas is made, and let it go
// when the atlas is released. The runtime never looks inside a texture.
#pragma once

#include <string>

namespace zav::Spine {

struct AtlasPage;

class TextureLoader {
public:
    virtual ~TextureLoader() = default;
    // path: the atlas folder joined with the page's file name. Sets page.texture, or leaves it null.
    virtual void load(AtlasPage& page, const std::string& path) = 0;
    // The texture that load stored in a page; may be null.
    virtual void unload(void* texture) = 0;
};

}  // namespace zav::Spine
