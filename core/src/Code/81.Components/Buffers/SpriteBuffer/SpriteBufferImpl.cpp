#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBufferImpl.h"

#include <string>
#include <unordered_set>

#include <glm/mat3x3.hpp>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderPipeline.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpritePlainImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00_SpriteAnimationImpl.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/AbstractFramebuffer.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

constexpr CoreMath::Colour kOutline(0.0f, 255.0f, 0.0f, 255.0f);

// Effects that draw a sprite with their own program instead of through the pipeline: the fades
// only when unmasked; the flowing and nine-slice programs also when masked, since they apply the
// mask themselves (their objects set it) and the pipeline would mask the picture twice or before
// it is shifted.
bool DrawsDirectly(const NShader& effect, bool masked)
{
    static const std::unordered_set<std::wstring> carryMask{L"NShader_FlowCGImpl", L"NShader_NineCGImpl"};
    static const std::unordered_set<std::wstring> unmaskedOnly{L"vn_fadein_alpha", L"vn_fadeout_alpha"};
    return carryMask.contains(effect.GetName()) || (!masked && unmaskedOnly.contains(effect.GetName()));
}

// Maps the quad's texture coordinates (0 to 1) onto the frame's region of its texture.
glm::mat3 TextureMatrix(const TextureInfo& info)
{
    const CoreMath::Rect<float>& uv = info.uv_rect;
    return glm::mat3(glm::vec3(uv.width(), 0.0f, 0.0f), glm::vec3(0.0f, uv.height(), 0.0f),
                     glm::vec3(uv.left(), uv.top(), 1.0f));
}

// Whether the settled sprite program's drop of nearly transparent pixels changes nothing in this draw
// of the frame, as GL stands now: a transparent pixel blended in alpha leaves what is beneath, unless
// its depth is tested and written.
bool DropChangesNothing(const TextureInfo& frame, const glm::mat4& matrix, CRenderMgr& render)
{
    const Texture& texture = *frame.texture;
    const glm::vec2 size(static_cast<float>(texture.getSize().x()), static_cast<float>(texture.getSize().y()));
    const CoreMath::Rect<float>& uv = frame.uv_rect;
    const bool keeps_beneath =
        CRenderMgr::AppliedBlendModeIs(BlendMode::BlendAlpha()) && !render.DepthTestReachesABuffer();
    return NShader_SpritePlainImpl::DropChangesNothing(
        texture.hasNoFaintTexel(), texture.hasNoClearTexel(), matrix, {uv.width() * size.x, uv.height() * size.y},
        {uv.left() * size.x, uv.top() * size.y}, Gfx::AbstractFramebuffer::lastAppliedViewport(), keeps_beneath);
}

// The picture of the mask object bound to the mask component, if any.
Gfx::Texture2D* MaskPicture(const CMask& mask)
{
    if (!mask._mask_obj)
        return nullptr;
    const CSpriteAnimationCtrl* animation =
        mask._mask_obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CSpriteAnimationCtrl>();
    const std::optional<TextureInfo> picture = animation ? animation->GetCurrentTextureInfo_Optional() : std::nullopt;
    return picture && picture->texture ? picture->texture->getGLTexture() : nullptr;
}

}  // namespace

CSpriteBufferImpl::CSpriteBufferImpl() : _quad(CBufferMgr::GetInstance().GetSharedQuadMesh()) {}

CSpriteBufferImpl::~CSpriteBufferImpl() = default;

void CSpriteBufferImpl::Render(NState_Abstract& state, const glm::mat4& transformation_projection,
                               const glm::mat4& size, const CoreMath::Colour& colour,
                               const std::vector<NShader*>& effects)
{
    const glm::mat4 matrix = transformation_projection * size;
    CRenderMgr& render = CRenderMgr::GetInstance();
    if (colour.a > 0.0f) {
        const CSpriteAnimationCtrl* animation = state.TryGetComponent<CSpriteAnimationCtrl>();
        CMask* mask = state.TryGetComponent<CMask>();
        if (!animation || !mask) {
            CHECK_FAILED("state.HasComponent<CSpriteAnimationCtrl>() && state.HasComponent<CMask>()");
            return;
        }
        const TextureInfo current = animation->GetCurrentTextureInfo();
        const TextureInfo next = animation->GetNextTransitionTextureInfo();
        const float progress = animation->GetTransitionProgress();
        const std::shared_ptr<Texture>& rule = animation->GetTransitionData().alpha_texture;
        CheckRendererStatus(__FILE__, __LINE__);
        const glm::mat3 matrix_first = TextureMatrix(current);
        const glm::mat3 matrix_next = TextureMatrix(next);
        const glm::vec4 unit_colour = RenderBuffer::GlColour(colour);

        CRenderable* renderable = state.TryGetComponent<CRenderable>();
        const bool smooth = renderable ? renderable->GetTextureSmooth() : CRenderable().GetTextureSmooth();
        for (const std::shared_ptr<Texture>& texture : {current.texture, next.texture})
            if (texture)
                texture->setSmooth(smooth);

        NObj* owner = state.GetOwnerObj();
        using MaskUse = NShader_SpriteAnimationImpl::MaskUse;
        const MaskUse mask_use = owner ? NShader_SpriteAnimationImpl::MaskUseOf(current.render_size.x(),
                                                                                current.render_size.y(), *mask)
                                       : MaskUse::missing;
        // A frame that fades into itself, unmasked, needs only its own texture.
        const bool plain = mask_use == MaskUse::none && !rule && next.texture == current.texture &&
                           next.uv_rect == current.uv_rect;
        // The manager keeps the programs for the whole draw; the names are made once, not per draw.
        static const std::wstring sprite_name = L"vn_NShader_SpriteAnimationImpl";
        NShader_SpriteAnimationImpl* program = nullptr;
        NShader_SpritePlainImpl* plain_program = nullptr;
        // The settled form without the drop of nearly transparent pixels, for draws it changes nothing in.
        NShader_SpritePlainImpl* every_pixel_program = nullptr;
        bool draw_now = false;
        if (mask_use != MaskUse::missing && plain) {
            using Form = NShader_SpritePlainImpl::Form;
            const Form form = NShader_SpritePlainImpl::FormFor(progress, unit_colour);
            plain_program = dynamic_cast<NShader_SpritePlainImpl*>(
                CShaderMgr::GetInstance().loadShader(NShader_SpritePlainImpl::ProgramName(form)).get());
            draw_now = plain_program != nullptr;
            if (draw_now && form != Form::anyProgress && current.texture &&
                (current.texture->hasNoFaintTexel() || current.texture->hasNoClearTexel())) {
                const std::wstring& every =
                    NShader_SpritePlainImpl::ProgramName(NShader_SpritePlainImpl::EveryPixelForm(form));
                every_pixel_program =
                    dynamic_cast<NShader_SpritePlainImpl*>(CShaderMgr::GetInstance().loadShader(every).get());
            }
        } else if (mask_use != MaskUse::missing) {
            program =
                dynamic_cast<NShader_SpriteAnimationImpl*>(CShaderMgr::GetInstance().loadShader(sprite_name).get());
            draw_now = program && program->set_mask_variables(*owner, current.render_size.x(),
                                                              current.render_size.y(), *mask);
        }
        if (draw_now) {
            Gfx::Texture2D* first = current.texture ? current.texture->getGLTexture() : nullptr;
            Gfx::Texture2D* second = next.texture ? next.texture->getGLTexture() : nullptr;
            // Made before any binding: a first upload binds on the active unit.
            Gfx::Texture2D* rule_texture = rule ? rule->getGLTexture() : nullptr;
            if (effects.size() == 1 && DrawsDirectly(*effects[0], mask->_mask_obj != nullptr)) {
                NShader& effect = *effects[0];
                effect.UpdateShaderVars();
                if (renderable)
                    render.ApplyRenderableState(*renderable);
                const std::shared_ptr<NShader_AbstractImpl> impl = effect.GetImpl();
                auto* shader_ = dynamic_cast<NShader_SpriteImpl*>(impl.get());
                if (!shader_) {
                    CHECK_FAILED("shader_");
                    return;
                }
                shader_->setColour(unit_colour).setTransformationProjectionMatrix(matrix);
                if (first)
                    shader_->bindTexture(*first);
                // Bound again: a first upload of the image binds it on the active unit.
                if (Gfx::Texture2D* mask_picture = MaskPicture(*mask))
                    shader_->bindMaskTexture(*mask_picture);
                shader_->draw(*_quad);
            } else {
                // The pipeline's own targets take the active texture unit when it makes them, so
                // every picture, the mask's too, is bound again in the draw.
                Gfx::Texture2D* mask_picture = MaskPicture(*mask);
                const bool on_camera =
                    renderable && renderable->_camera_relationship == CameraRelationship::on_camera;
                const auto draw = [&](Gfx::Mesh& mesh, const glm::mat4& handed) {
                    if (plain_program) {
                        NShader_SpritePlainImpl* drawing = plain_program;
                        if (every_pixel_program && DropChangesNothing(current, handed, render))
                            drawing = every_pixel_program;
                        if (first)
                            drawing->bindTextureFirst(*first);
                        drawing->setTextureMatrixFirst(matrix_first).setTimePassedFraction(progress);
                        drawing->setColour(unit_colour).setTransformationProjectionMatrix(handed);
                        drawing->draw(mesh);
                        return;
                    }
                    if (first)
                        program->bindTextureFirst(*first);
                    if (second)
                        program->bindTextureNext(*second);
                    if (rule_texture)
                        program->bindAlphaTransition(*rule_texture);
                    if (mask_picture)
                        program->GetMaskUniforms().BindMask(*mask_picture);
                    program->setUseAlphaTransition(rule_texture != nullptr)
                        .setTextureMatrixFirst(matrix_first)
                        .setTextureMatrixNext(matrix_next)
                        .setTimePassedFraction(progress);
                    program->setColour(unit_colour).setTransformationProjectionMatrix(handed);
                    program->draw(mesh);
                };
                ShaderPipeline::Render_Texture(draw, *_quad, current.render_size, transformation_projection, size,
                                               effects, on_camera ? 0 : 1,
                                               renderable ? renderable->blendMode : BlendMode::BlendAlpha());
            }
        }
        render.CountDraw();
        CheckRendererStatus(__FILE__, __LINE__);
    }
    render.RenderWireframe(matrix * CoreMath::Matrix4::translation({0.5f, 0.5f, 0.0f}), kOutline, false);
}

}  // namespace zav
