// Composing several images into one texture's picture by drawing them into a render target.
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/RenderMgr/BlendMode.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/OverlayLayer.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Gfx/FlatProgram.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

// The layer's texture: its own, or the image fetched through the texture manager; the fetched one
// is kept in `held` while it is drawn.
Texture* LayerTexture(const OverlayLayer& layer, std::shared_ptr<Texture>& held)
{
    // A texture set on the layer wins over its image text; `held` then stays empty, and the
    // layer's owner must keep the texture alive.
    if (layer.texture)
        return layer.texture;
    // Declared outside the branch because the error message below uses it too.
    NFilepath path;
    if (!layer.image.empty()) {
        path = EvalZavPath(L"Images/", layer.image);
        if (CTextureMgr::Exists())
            held = CTextureMgr::GetInstance().GetResource(path, StreamLifetime::temporary);
    }
    if (!held) {
        ZAV_LOG_ERROR(L"[overlayTexture] could not fetch: '{}'",
                      layer.image.empty() ? std::wstring(L"custom") : path.GetFilepathFromTop());
        return nullptr;
    }
    return held.get();
}

// Puts back what the composition changed, however it ends.
class OverlayScope {
public:
    // Sets the default image quality to as_is for as long as the scope lives, remembering the old
    // value only when the system variables exist.
    OverlayScope()
    {
        if (CoreHelper::SysVars_Exists()) {
            _quality = CoreHelper::SysVars().imageDefaultQuality.getCurVal();
            _restore = true;
            CoreHelper::SysVars().imageDefaultQuality.setCurVal(ImageQuality::as_is);
        }
    }
    ~OverlayScope()
    {
        // Drawing goes back to the render manager's current target, or to the window's own
        // framebuffer when there is no manager.
        if (CRenderMgr::Exists())
            CRenderMgr::GetInstance().BindCurrentTarget();
        else
            Gfx::defaultFramebuffer.bind();
        // Checked again, as the variables must exist now as well as when the value was saved.
        if (_restore && CoreHelper::SysVars_Exists())
            CoreHelper::SysVars().imageDefaultQuality.setCurVal(_quality);
    }
    OverlayScope(const OverlayScope&) = delete;
    OverlayScope& operator=(const OverlayScope&) = delete;

private:
    // Two plain members: g++ 12 at -O2 takes an optional enum here for one read uninitialised.
    bool _restore = false;
    ImageQuality _quality = ImageQuality::as_is;
};

}  // namespace

// Draws the layers in order, the later over the earlier, and reads the result back into `texture`.
// The texture gets its new picture only after all drawing and the read-back have succeeded, so a
// false return comes before that change. Needs a current graphics context and the buffer and
// shader managers.
bool Texture::overlayTexture(Texture& texture, const std::vector<OverlayLayer>& layers)
{
    if (layers.empty() || !Gfx::Context::hasCurrent() || !CBufferMgr::Exists() || !CShaderMgr::Exists())
        return false;
    // The shared pointer stays in scope so that the mesh behind the `quad` reference lives through
    // all the draws.
    const std::shared_ptr<Gfx::Mesh> quad_mesh = CBufferMgr::GetInstance().GetSharedQuadMesh();
    Gfx::Mesh& quad = *quad_mesh;

    // A texture that already has a size keeps it as the canvas size; at 0 x 0 the first layer's
    // size is taken.
    CoreMath::Vector2i size = texture.getSize();
    if (size == CoreMath::Vector2i(0, 0)) {
        std::shared_ptr<Texture> held;
        const Texture* first = LayerTexture(layers.front(), held);
        if (!first)
            return false;
        size = first->getSize();
    }
    if (size.x() <= 0 || size.y() <= 0)
        return false;

    const std::unique_ptr<RenderBuffer> target = RenderBuffer::Create(L"overlay", size, false);
    if (!target)
        return false;
    // Created before the target is bound, so each return from here on puts the binding back.
    OverlayScope scope;
    // Fully transparent, so pixels no layer covers end up transparent in the result.
    target->BindAndClear(CoreMath::Colour(0, 0, 0, 0));

    auto* program = dynamic_cast<Gfx::FlatProgram*>(CShaderMgr::GetInstance().loadShader(L"vn_magnum_FlatGL3D_tex").get());
    if (!program)
        return false;
    // Pixel coordinates of the target: x right from the left edge, y down from the top edge.
    const glm::mat4& projection = target->GetPixelProjection();
    bool firstLayer = true;
    for (const OverlayLayer& layer : layers) {
        // Through the blend cache, so it stays true to GL's state.
        CRenderMgr::ApplyBlendMode(firstLayer ? BlendMode::BlendNone() : BlendMode::BlendAlpha());
        firstLayer = false;
        // One holder per turn of the loop: a fetched image stays alive until its draw call is
        // done.
        std::shared_ptr<Texture> held;
        Texture* layerTexture = LayerTexture(layer, held);
        // A layer that cannot be fetched fails the whole composition, whereas one without a
        // graphics texture is merely skipped below.
        if (!layerTexture)
            return false;
        Gfx::Texture2D* gl = layerTexture->getGLTexture();
        if (!gl)
            continue;
        const CoreMath::Vector2i layerSize = layerTexture->getSize();
        // Read from right to left: the quad is scaled to the layer's pixel size, moved by the
        // offset, then projected. With scaling and moving swapped, an offset of 10 on a layer 64
        // wide would become 640. White leaves the image's colours untinted.
        program->setColor({1.0f, 1.0f, 1.0f, 1.0f})
            .setTextureMatrix(glm::mat3(1.0f))
            .setTransformationProjectionMatrix(
                projection
                * CoreMath::Matrix4::translation(glm::vec3(static_cast<float>(layer.offset.x()),
                                                  static_cast<float>(layer.offset.y()), 1.0f))
                * CoreMath::Matrix4::scaling(glm::vec3(static_cast<float>(layerSize.x()), static_cast<float>(layerSize.y()), 1.0f)))
            .bindTexture(*gl);
        program->draw(quad);
        TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
    }
    const std::unique_ptr<Texture> picture = target->to_texture();
    if (!picture || !picture->GetImageData())
        return false;
    // The image is moved out of `picture`, which is not used again.
    texture.loadFromData(std::move(*picture->GetImageData()));
    // Called while the pixels are still in main memory; only afterwards is that copy dropped, so
    // the order must stay.
    texture.getGLTexture();
    texture._pixels.reset();
    return true;
}

}  // namespace zav
