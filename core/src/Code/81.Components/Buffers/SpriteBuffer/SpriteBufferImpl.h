// What every sprite buffer draws with: the shared unit quad and the sprite program. It owns no
// picture; each draw reads the frame, transition, mask and colour from the object's record.
#pragma once

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "Code/90.Utility/Colour.h"

namespace zav::Gfx {
class Mesh;
}

namespace zav {

class NShader;
class NState_Abstract;

class CSpriteBufferImpl {
public:
    // Takes the buffer cache's quad: needs a current GL context.
    CSpriteBufferImpl();
    ~CSpriteBufferImpl();
    CSpriteBufferImpl(const CSpriteBufferImpl&) = delete;
    CSpriteBufferImpl& operator=(const CSpriteBufferImpl&) = delete;

    // The record's current frame as the unit quad under transformation_projection × size, in the
    // colour (0 to 255) and through the effects. An alpha of 0 or less draws only the outline.
    void Render(NState_Abstract& state, const glm::mat4& transformation_projection, const glm::mat4& size,
                const CoreMath::Colour& colour, const std::vector<NShader*>& effects);

    const std::shared_ptr<Gfx::Mesh>& GetQuad() const { return _quad; }

private:
    std::shared_ptr<Gfx::Mesh> _quad;
};

}  // namespace zav
