#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderPipeline.h"

#include "Code/88.Managers/RenderMgr/RenderMgr.h"

namespace zav {

void ShaderPipeline::Render_Texture(const DrawCallback& draw, Gfx::Mesh& mesh, const CoreMath::Vector2i& /*size*/,
                                    const glm::mat4& transformation_projection, const glm::mat4& second,
                                    const std::vector<NShader*>& /*effects*/, uint8_t depth_mode,
                                    const BlendMode& blend)
{
    CRenderMgr& render = CRenderMgr::GetInstance();
    render.ApplyDepthMode(depth_mode);
    render.ApplyBlendMode(blend);
    draw(mesh, transformation_projection * second);
}

}  // namespace zav
