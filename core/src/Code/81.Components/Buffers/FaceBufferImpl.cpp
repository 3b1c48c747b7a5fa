/*
 * Draws one glyph texture as a tinted quad through the glyph program. A draw derives the quad's
 * matrix from the glyph's texture size and border, finds the mask on the parent state, then gives
 * the program the mask, the gradient and the textures before drawing the lazily made unit quad. An
 * optional inner glyph is painted in the same draw, centred in the outer quad. A glyph with
 * nothing to show, or a parent state without a mask, ends the draw before the blend mode is
 * touched.
 */
#include "Code/81.Components/Buffers/FaceBufferImpl.h"

#include <array>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Renderable.h"
#include "Code/88.Managers/RenderMgr/BlendMode.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Glyph.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_GlyphImpl.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/Buffer.h"
#include "Platform/Gfx/GenericAttributes.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

glm::vec4 FaceUnitColour(const CoreMath::Colour& colour)
{
    // A channel equal to ValOne becomes 1.0, the range the shader works in.
    const float one = CoreMath::Colour::ValOne;
    return {colour.r / one, colour.g / one, colour.b / one, colour.a / one};
}

glm::vec2 GlyphTextureSize(const Glyph& glyph)
{
    return {static_cast<float>(glyph.textureRect.width()), static_cast<float>(glyph.textureRect.height())};
}

}  // namespace

CFaceBufferImpl::CFaceBufferImpl() = default;
CFaceBufferImpl::~CFaceBufferImpl() = default;

Gfx::Mesh& CFaceBufferImpl::GetMesh()
{
    // Row 0 of a glyph texture is its top row, and y grows downwards on screen.
    if (!_mesh)
        _mesh = CBufferMgr::MakeUnitQuadMesh(true);
    return *_mesh;
}

glm::mat4 CFaceBufferImpl::QuadMatrix(const Glyph& glyph, const glm::mat4& matrix, int outline_thickness)
{
    // With hasBitmap 1 and a thickness of 2 the shift is -3, so the quad starts 3 units left of
    // and above the glyph's origin.
    const float shift = -static_cast<float>(outline_thickness + glyph.hasBitmap);
    const glm::vec2 size = GlyphTextureSize(glyph);
    // The rightmost matrix acts first: the square is scaled to the texture's size and then
    // shifted, so the shift counts in pixels and is not multiplied by the size.
    return matrix * CoreMath::Matrix4::translation({shift, shift, 0.0f}) *
           CoreMath::Matrix4::scaling({size.x, size.y, 1.0f});
}

void CFaceBufferImpl::Render(const std::wstring& label, NState_Abstract& parent_state, const Glyph* glyph,
                             const glm::mat4& matrix, const FaceColour& colour, int outline_thickness,
                             const std::optional<InnerGlyph>& inner)
{
    // A null glyph is a caller's mistake and fails the check, while a glyph without a texture,
    // such as the empty glyph, is an ordinary case and is skipped quietly.
    if (!glyph) {
        CHECK_FAILED("_glyph");
        return;
    }
    if (!glyph->texture)
        return;
    const glm::vec2 size = GlyphTextureSize(*glyph);
    const glm::mat4 model = QuadMatrix(*glyph, matrix, outline_thickness);
    if (colour.colour0.a <= 0.0f)
        return;
    CheckRendererStatus(__FILE__, __LINE__);
    CMask* mask = parent_state.TryGetComponent<CMask>();
    if (!mask) {
        CHECK_FAILED("parent_state.HasComponent<CMask>()");
        return;
    }
    CRenderMgr::ApplyBlendMode(BlendMode::BlendAlpha());
    auto program = std::dynamic_pointer_cast<NShader_GlyphImpl>(CShaderMgr::GetInstance().loadShader(L"vn_NShader_GlyphImpl"));
    // If the program is missing or refuses the mask variables, nothing is drawn, but the blend
    // mode and the per-frame count below are still handled.
    if (program && program->set_mask_variables(*glyph, model, *mask)) {
        const CRenderable* renderable = parent_state.TryGetComponent<CRenderable>();
        // Without a renderable on the state, a default-made one supplies the smoothing.
        const bool smooth = renderable ? renderable->GetTextureSmooth() : CRenderable().GetTextureSmooth();
        glyph->texture->setSmooth(smooth);
        Gfx::Texture2D* texture = glyph->texture->getGLTexture();
        const Glyph* inner_glyph = inner ? inner->glyph : nullptr;
        Gfx::Texture2D* inner_texture = nullptr;
        if (inner_glyph && inner_glyph->texture) {
            inner_glyph->texture->setSmooth(smooth);
            // Made before any binding: a first upload binds on the active unit.
            inner_texture = inner_glyph->texture->getGLTexture();
        }
        if (texture) {
            program->bindFontTexture(*texture);
            program->setColour1(FaceUnitColour(colour.colour1)).setColour0Stop(colour.colour0_stop);
            program->setColour(FaceUnitColour(colour.colour0)).setTransformationProjectionMatrix(model);
            if (inner_texture) {
                const glm::vec2 inner_size = GlyphTextureSize(*inner_glyph);
                // Margin on each side that centres the inner glyph: an inner width of 16 in an
                // outer width of 20 gives (1 - 0.8) * 0.5 = 0.1, so it spans 0.1 to 0.9 of the
                // quad.
                const float m = (1.0f - inner_size.x / size.x) * 0.5f;
                const float n = (1.0f - inner_size.y / size.y) * 0.5f;
                program->bindTextureInner(*inner_texture);
                program->setUseTextureInner(true).setTextureInnerRange({m, 1.0f - m}, {n, 1.0f - n});
                program->setTextureInnerGradient(FaceUnitColour(inner->colour.colour0), inner->colour.colour0_stop,
                                                 FaceUnitColour(inner->colour.colour1));
            } else {
                // Uniform values stay in a program between draws, so the flag has to be turned off
                // here.
                program->setUseTextureInner(false);
            }
            program->draw(GetMesh());
        }
    }
    CRenderMgr::ApplyBlendMode(BlendMode::BlendAlpha());
    if (CRenderMgr::Exists())
        CRenderMgr::GetInstance().CountDrawnName(label);
    CheckRendererStatus(__FILE__, __LINE__);
}

}  // namespace zav
