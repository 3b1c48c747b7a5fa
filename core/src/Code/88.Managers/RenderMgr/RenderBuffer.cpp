/*
 * Creates an off-screen target in two stages: first a description with name, size and projection,
 * then the GL storage. Create runs both at once, while CreateOnFirstUse leaves the second to
 * MakeOnFirstUse, which binding, clearing, reading and lending depth go through. Making storage
 * disturbs the GL framebuffer binding, so Make ends by binding the render manager's current target
 * again. Depth comes either from a buffer the target owns or from one lent to it for a while, and
 * the two are cleared in different places.
 */
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"

#include <utility>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Console.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Gfx/Renderbuffer.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

// Black stands in while the system variables do not exist.
CoreMath::Colour CurrentClearColour()
{
    if (!CoreHelper::SysVars_Exists())
        return CoreMath::Colour::Black;
    return CoreHelper::SysVars().clear.getCurVal();
}

// Creating and attaching changed the framebuffer binding; the frame goes on in its current target.
void RebindCurrentTarget()
{
    if (CRenderMgr::Exists())
        CRenderMgr::GetInstance().BindCurrentTarget();
}

}  // namespace

glm::vec4 RenderBuffer::GlColour(const CoreMath::Colour& colour)
{
    const float one = CoreMath::Colour::ValOne;
    return {colour.r / one, colour.g / one, colour.b / one, colour.a / one};
}

RenderBuffer::RenderBuffer() = default;
RenderBuffer::~RenderBuffer() = default;

glm::mat4 RenderBuffer::CalcPixelProjection(const CoreMath::Vector2i& size)
{
    const float w = static_cast<float>(size.x());
    const float h = static_cast<float>(size.y());
    // The eye sits above the centre of the area, at (640, 360, 1) for 1280x720, and looks towards
    // negative z.
    const glm::mat4 camera =
        CoreMath::Matrix4::lookAt({w / 2.0f, h / 2.0f, 1.0f}, {w / 2.0f, h / 2.0f, -1000.0f}, {0.0f, 1.0f, 0.0f});
    // The negative height turns y downwards. For 1280x720 the pixel (0, 0) lies at (-640, -360)
    // from the eye; divided by 640 and -360 this gives (-1, 1), the top left of clip space.
    return CoreMath::Matrix4::orthographicProjection({w, -h}, 0.0f, 1000.0f) * glm::inverse(camera);
}

std::unique_ptr<RenderBuffer> RenderBuffer::CreateOnFirstUse(const std::wstring& name, const CoreMath::Vector2i& size,
                                                             bool with_depth)
{
    if (size.x() <= 0 || size.y() <= 0) {
        CHECK_FAILED("size.x != 0 && size.y != 0");
        return nullptr;
    }
    if (!Gfx::Context::hasCurrent()) {
        CHECK(Gfx::Context::hasCurrent());
        return nullptr;
    }
    // GL would fail every call on it; the caller draws without it.
    const int limit = Gfx::Context::maxTextureSize();
    // One side over the limit is enough to refuse: with a limit of 16384, 20000x100 fails. A limit
    // of 0 or less skips the test.
    if (limit > 0 && (size.x() > limit || size.y() > limit)) {
        ZAV_LOG_ERROR(L"render target: '{}' {}x{} is beyond the graphics limit of {}", name, size.x(), size.y(), limit);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<RenderBuffer> ret(new RenderBuffer());
    ret->_name = name;
    ret->_size = size;
    ret->_with_depth = with_depth;
    // Needs no GL storage, so the projection can be used before the target is first bound.
    ret->_pixel_projection = CalcPixelProjection(size);
    return ret;
}

// Builds the GL objects in local variables and moves them into the members only once the outcome
// is known, so a refused attempt leaves the target without storage.
bool RenderBuffer::Make(bool keep_incomplete)
{
    // Reports errors left by earlier calls first, so that what the second check finds comes from
    // the calls in between.
    TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
    const glm::ivec2 glSize(_size.x(), _size.y());
    auto texture = std::make_shared<Gfx::Texture2D>();
    texture->setStorage(1, Gfx::TextureFormat::RGBA8, glSize);
    texture->setWrapping(Gfx::SamplerWrapping::ClampToEdge);
    std::shared_ptr<Gfx::Renderbuffer> depth;
    if (_with_depth) {
        depth = std::make_shared<Gfx::Renderbuffer>();
        depth->setStorage(Gfx::RenderbufferFormat::DepthComponent32F, glSize);
    }
    auto frame_buffer = std::make_shared<Gfx::Framebuffer>(CoreMath::Range2Di::fromSize({0, 0}, glSize));
    frame_buffer->attachTexture(Gfx::Framebuffer::ColorAttachment(0), *texture, 0);
    if (depth)
        frame_buffer->attachRenderbuffer(Gfx::Framebuffer::BufferAttachment::Depth, *depth);
    const bool complete = check_framebuffer_status(*frame_buffer);
    if (!complete)
        CHECK_FAILED("check_framebuffer_status(*frame_buffer)");
    // Keeping an incomplete framebuffer also stops MakeOnFirstUse from trying, and failing, again
    // at each later use.
    if (complete || keep_incomplete) {
        _colour_texture = std::move(texture);
        _depth_buffer = std::move(depth);
        // Set before the current target is bound again, which may be this one.
        _frame_buffer = std::move(frame_buffer);
    } else {
        // Gone before the current target is bound again: deleting a bound framebuffer unbinds it.
        frame_buffer.reset();
        depth.reset();
        texture.reset();
    }
    TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
    // If this target is the current one, its _frame_buffer must be set by now: BindCurrentTarget
    // asks IsMade and would otherwise bind the window.
    RebindCurrentTarget();
    return complete;
}

std::unique_ptr<RenderBuffer> RenderBuffer::Create(const std::wstring& name, const CoreMath::Vector2i& size,
                                                   bool with_depth)
{
    std::unique_ptr<RenderBuffer> ret = CreateOnFirstUse(name, size, with_depth);
    if (ret && !ret->Make(false))
        ret.reset();
    return ret;
}

void RenderBuffer::Bind() { GetFramebuffer().bind(); }

void RenderBuffer::BindAndClear(const CoreMath::Colour& colour)
{
    // Binding comes first because it sets the viewport, which Clear leaves as it is.
    Bind();
    Clear(colour);
}

void RenderBuffer::BindAndClear() { BindAndClear(CurrentClearColour()); }

void RenderBuffer::Clear(const CoreMath::Colour& colour)
{
    // Must come before the depth test below: _depth_buffer stays empty until the storage is made,
    // even for a target created with depth.
    MakeOnFirstUse();
    // Looks at the target's own depth only; a lent buffer is cleared once, when it is lent.
    if (_depth_buffer) {
        // GL clears depth only while depth writes are on.
        if (CRenderMgr::Exists())
            CRenderMgr::GetInstance().SetDepthMask(true);
        else
            Gfx::Renderer::setDepthMask(true);
        // 1.0 is the far end of the depth range, so whatever is drawn first passes a less-or-equal
        // test.
        _frame_buffer->clearDepth(1.0f);
    }
    _frame_buffer->clearColor(0, GlColour(colour));
}

void RenderBuffer::Clear() { Clear(CurrentClearColour()); }

void RenderBuffer::LendDepth(std::shared_ptr<Gfx::Renderbuffer> depth)
{
    // Lending the same buffer again returns here and does not clear it a second time. Taking back
    // when nothing was lent also ends here, as both pointers are null.
    if (_with_depth || depth == _lent_depth)
        return;
    MakeOnFirstUse();
    // Shares ownership, so the buffer stays alive while it is attached even if the lender lets go
    // of it.
    _lent_depth = std::move(depth);
    if (!_lent_depth) {
        // The member is already empty here; the attachment has to be removed from the framebuffer
        // as well.
        _frame_buffer->detach(Gfx::Framebuffer::BufferAttachment::Depth);
        return;
    }
    _frame_buffer->attachRenderbuffer(Gfx::Framebuffer::BufferAttachment::Depth, *_lent_depth);
    // GL clears depth only while depth writes are on.
    if (CRenderMgr::Exists())
        CRenderMgr::GetInstance().SetDepthMask(true);
    else
        Gfx::Renderer::setDepthMask(true);
    // The same buffer may have served an earlier layer, whose depths would hide parts of this one.
    _frame_buffer->clearDepth(1.0f);
}

std::unique_ptr<Texture> RenderBuffer::to_texture()
{
    auto ret = std::make_unique<Texture>();
    Gfx::Framebuffer& framebuffer = GetFramebuffer();
    // Copies the pixels out of the framebuffer, so drawing into the target later does not change
    // the returned texture.
    Image::Image2D image = framebuffer.read(framebuffer.viewport());
    if (!ret->loadFromData(std::move(image))) {
        CHECK_FAILED("ret->loadFromData(std::move(image))");
        return nullptr;
    }
    return ret;
}

bool RenderBuffer::check_framebuffer_status(Gfx::Framebuffer& framebuffer)
{
    // GL judges a framebuffer separately for reading and for drawing. Both answers are fetched
    // before either is tested, so a target that fails twice is reported twice.
    const Gfx::Framebuffer::Status read = framebuffer.checkStatus(Gfx::FramebufferTarget::Read);
    const Gfx::Framebuffer::Status draw = framebuffer.checkStatus(Gfx::FramebufferTarget::Draw);
    if (read != Gfx::Framebuffer::Status::Complete)
        Console::Error() << "framebuffer status read error: " << read;
    if (draw != Gfx::Framebuffer::Status::Complete)
        Console::Error() << "framebuffer status draw error: " << draw;
    return read == Gfx::Framebuffer::Status::Complete && draw == Gfx::Framebuffer::Status::Complete;
}

}  // namespace zav
