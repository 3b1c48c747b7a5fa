// Draws a textured piece of geometry through a chain of shader effects into the current target.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/mat4x4.hpp>

#include "Code/88.Managers/RenderMgr/BlendMode.h"
#include "Code/90.Utility/Vector.h"

namespace zav::Gfx {
class Mesh;
}

namespace zav {

class NShader;

class ShaderPipeline {
public:
    // Draws the mesh with the given transformation-projection matrix into the current target.
    using DrawCallback = std::function<void(Gfx::Mesh& mesh, const glm::mat4& transformation_projection)>;

    // Applies the depth mode and the blend mode and calls draw once with the mesh and
    // transformation_projection × second. The effects do not apply yet.
    static void Render_Texture(const DrawCallback& draw, Gfx::Mesh& mesh, const CoreMath::Vector2i& size,
                               const glm::mat4& transformation_projection, const glm::mat4& second,
                               const std::vector<NShader*>& effects, uint8_t depth_mode, const BlendMode& blend);
};

}  // namespace zav
