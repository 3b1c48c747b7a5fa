// What every sprite buffer draws with: the shared unit quad and the sprite program. It owns no
// picture; each draw reads the frame, transition, mask and colour from the object's record.
#pragma once

#include <memory>

namespace zav::Gfx {
class Mesh;
}

namespace zav {

class CSpriteBufferImpl {
public:
    // Takes the buffer cache's quad: needs a current GL context.
    CSpriteBufferImpl();
    ~CSpriteBufferImpl();
    CSpriteBufferImpl(const CSpriteBufferImpl&) = delete;
    CSpriteBufferImpl& operator=(const CSpriteBufferImpl&) = delete;

    const std::shared_ptr<Gfx::Mesh>& GetQuad() const { return _quad; }

private:
    std::shared_ptr<Gfx::Mesh> _quad;
};

}  // namespace zav
