#include "Code/88.Managers/RenderMgr/RenderMgr.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/81.Components/Buffers/SquareColouredImpl.h"
#include "Code/81.Components/Renderable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/RenderMgr/Letterbox.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderPipelineBatch.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/AbstractFramebuffer.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Gfx/PixelRead.h"
#include "Platform/Gfx/Renderbuffer.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

// Process-wide: GL's blend state belongs to the context, not to the manager.
struct BlendCache {
    BlendMode mode;
    bool valid = false;
};
BlendCache g_blend_cache;

std::function<uint32_t()>& ErrorSource()
{
    static std::function<uint32_t()> source;
    return source;
}

double FrameDeltaMs() { return CTimeMgr::Exists() ? CTimeMgr::GetInstance().GetFrameDeltaMs() : 0.0; }

}  // namespace

CRenderMgr::CRenderMgr()
{
    if (Gfx::Context::hasCurrent())
        ApplyBlendMode(BlendMode::BlendAlpha());
}

CRenderMgr::~CRenderMgr() = default;

std::array<std::unique_ptr<RenderBuffer>, 2> CRenderMgr::TakePipelineTargets(const CoreMath::Vector2i& size)
{
    if (size != _pipeline_size)
        _pipeline_targets = {};
    return std::exchange(_pipeline_targets, {});
}

ShaderPipelineBatch& CRenderMgr::GetPipelineBatch()
{
    if (!_pipeline_batch)
        _pipeline_batch = std::make_unique<ShaderPipelineBatch>();
    return *_pipeline_batch;
}

void CRenderMgr::ReturnPipelineTargets(const CoreMath::Vector2i& size,
                                       std::array<std::unique_ptr<RenderBuffer>, 2> targets)
{
    if (!targets[0] || !targets[1])
        return;
    _pipeline_targets = std::move(targets);
    _pipeline_size = size;
}

bool CRenderMgr::Init(int32_t render_w, int32_t render_h)
{
    TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
    const CoreMath::Vector2i size = CoreHelper::CoreVars().viewport_size;
    if (size.x() != render_w || size.y() != render_h) {
        CHECK_FAILED("(size.x == render_w && size.y == render_h)");
        return false;
    }
    // A game whose frames go straight into the window never draws through it.
    std::shared_ptr<RenderBuffer> main = RenderBuffer::CreateOnFirstUse(L"_buffer_main", size, false);
    if (!main)
        return false;
    _buffer_main = std::move(main);
    _targets_made = 1;
    // The others are made at the new size when a pass first needs them.
    for (std::shared_ptr<RenderBuffer>* slot :
         {&_buffer_screen, &_buffer_spare_00, &_buffer_spare_01, &_buffer_shader_auto, &_buffer_spare_public})
        slot->reset();
    _layer_depth.reset();
    _depth_borrower.reset();
    _pipeline_targets = {};
    _pipeline_batch.reset();
    _main_behind_window = false;
    _window_shows_frame = false;
    TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
    _bound_buffers.clear();
    _bound_buffers.push_back(_buffer_main);
    _flat_quad = std::make_shared<BufferImpl>(size);
    Gfx::Renderer::setDepthFunction(Gfx::Renderer::DepthFunction::LessOrEqual);
    _render_size = size;
    _target_size = size;
    _picture_targets.reset();
    _main_frame = MainFrame{};
    return true;
}

bool CRenderMgr::Render() { return RenderFrame(nullptr); }

bool CRenderMgr::RenderFrame(CollectedScene* collected)
{
    if (!Gfx::Context::hasCurrent())
        return false;
    _kept_window_picture = false;
    // The frame loop marks what it drew through the main target.
    _main_frame.valid = false;
    const bool sysvars = CoreHelper::SysVars_Exists();
    const bool allow_render = sysvars ? CoreHelper::SysVars().allow_render.getCurVal() : true;
    TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
    const CoreMath::Colour clear = sysvars ? CoreHelper::SysVars().clear.getCurVal() : CoreMath::Colour::Black;
    const CoreMath::Colour window_clear =
        sysvars ? CoreHelper::SysVars().windowClearColour.getCurVal() : CoreMath::Colour::Black;

    // Before the first Init there is no picture: the window only shows its clear colour.
    if (!_buffer_main || !_flat_quad) {
        Gfx::defaultFramebuffer.clearColor(RenderBuffer::GlColour(window_clear));
        return false;
    }
    _target_passes = 0;
    _depth_tested_layers = 0;
    const CoreMath::Range2Di viewport = Gfx::defaultFramebuffer.viewport();
    // Writes counted from the clear of the picture on; none when something else was cleared.
    std::optional<std::uint64_t> writes_after_clear;
    if (allow_render) {
        // Mesa's threaded software rasteriser was seen to let the last frame's writes land after
        // this frame had cleared its target (a wrong pixel where objects overlap, with or without a
        // depth buffer). The last frame is waited for before its targets are drawn again; a frame
        // that draws nothing does not wait.
        Gfx::Renderer::finish();
        const FramePlan plan = PlanFrame(collected);
        // The window check first: it is cheap and fails for every host but the player, while the
        // plan's check visits every object.
        _drawing_into_window = CanDrawIntoWindow(viewport) && plan.AllStraight();
        if (ClearRender() && !_drawing_into_window && _bound_buffers.back() == _buffer_main)
            writes_after_clear = Gfx::AbstractFramebuffer::colourWriteCount();
        Render_Objects(plan, FrameDeltaMs());
        const bool drawn_into_window = _drawing_into_window;
        _drawing_into_window = false;
        _main_behind_window = drawn_into_window;
        _window_shows_frame = drawn_into_window;
        if (drawn_into_window) {
            TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
            return true;
        }
    } else if (_main_behind_window) {
        // The main target does not hold the last frame, the window does: while the window keeps it,
        // there is nothing to present. Once it lost it, the scene as it stands is the best picture.
        if (_window_shows_frame && viewport == _window_frame_area &&
            CoreHelper::CoreVars().engineState != EngineState::save_screenshot) {
            _kept_window_picture = true;
            return false;
        }
        DrawMainAgain();
    } else {
        // The window, which the last frame wrote, is drawn again from the main target.
        Gfx::Renderer::finish();
    }
    TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
    // Where the picture covers the whole window the square under it would never be seen.
    const std::optional<Letterbox> box = CalcLetterbox({viewport.sizeX(), viewport.sizeY()}, _render_size);
    const bool bars = box && box->HasBars({viewport.sizeX(), viewport.sizeY()}, _render_size);
    // Nothing drawn since the clear: the picture is one colour and covers the window, which is
    // cleared with it instead of copying it (no copy program until something is drawn).
    if (box && !bars && writes_after_clear == Gfx::AbstractFramebuffer::colourWriteCount()) {
        Gfx::defaultFramebuffer.clearColor(RenderBuffer::GlColour(clear));
        Gfx::defaultFramebuffer.bind();
        return allow_render;
    }
    Gfx::defaultFramebuffer.clearColor(RenderBuffer::GlColour(window_clear));
    Gfx::defaultFramebuffer.bind();
    if (bars && !_window_square)
        _window_square = std::make_shared<CSquareColouredImpl>();
    ApplyBlendMode(BlendMode::BlendNone());
    _flat_quad->Render_To_Window(clear, bars ? _window_square.get() : nullptr, _buffer_main->GetColourTexture(),
                                 viewport);
    TVCORE_CHECK_RENDERER_STATUS_IMPL(__FILE__, __LINE__);
    return allow_render;
}

const std::shared_ptr<Gfx::Renderbuffer>& CRenderMgr::LayerDepth()
{
    if (!_layer_depth) {
        _layer_depth = std::make_shared<Gfx::Renderbuffer>();
        _layer_depth->setStorage(Gfx::RenderbufferFormat::DepthComponent32F, {_target_size.x(), _target_size.y()});
    }
    return _layer_depth;
}

bool CRenderMgr::PrepareCopiedFrame()
{
    if (!Gfx::Context::hasCurrent() || !_flat_quad || !_buffer_main)
        return false;
    LayerDepth();
    Gfx::defaultFramebuffer.bind();
    ApplyBlendMode(BlendMode::BlendNone());
    const bool warmed = _flat_quad->WarmUp_To_Window(_buffer_main->GetColourTexture());
    BindCurrentTarget();
    return warmed;
}

bool CRenderMgr::CanDrawIntoWindow(const CoreMath::Range2Di& viewport)
{
    // Hosts other than the player read the main target back or show it themselves, and a save's
    // screenshot is read from it.
    const CoreVariables& core = CoreHelper::CoreVars();
    if (core.app_type != 1 || core.engineState == EngineState::save_screenshot)
        return false;
    // The picture copied unscaled, so unfiltered and without bars, into a window that keeps it as
    // the target would.
    if (viewport.min != glm::ivec2(0, 0) || viewport.sizeX() != _render_size.x() ||
        viewport.sizeY() != _render_size.y())
        return false;
    if (!Gfx::defaultFramebuffer.holdsEightBitColourUnsampled())
        return false;
    _window_frame_area = viewport;
    return true;
}

void CRenderMgr::DrawMainAgain()
{
    _main_behind_window = false;
    _window_shows_frame = false;
    _main_frame.valid = false;
    // Render copies the main target into the window after this, whether drawn again or not.
    Gfx::Renderer::finish();
    if (_bound_buffers.size() != 1 || _bound_buffers.back() != _buffer_main)
        return;
    const FramePlan plan = PlanFrame();
    ClearRender();
    // Nothing advances: the frame's time was spent by the frame that was drawn.
    Render_Objects(plan, 0.0);
}

const std::shared_ptr<RenderBuffer>& CRenderMgr::GetBufferMain()
{
    if (_main_behind_window && Gfx::Context::hasCurrent())
        DrawMainAgain();
    return _buffer_main;
}

void CRenderMgr::UpdateAutoShader()
{
    const double delta = FrameDeltaMs();
    if (!CoreHelper::SysVars_Exists())
        return;
    const SysVars::AutoShader& info = CoreHelper::SysVars().shader_auto_applied.getCurVal();
    if (info.shader)
        info.shader->Update(delta);
    if (Entities* entities = Entities::Current(); entities && entities->pBacklog)
        entities->pBacklog->RedrawView();
}

bool CRenderMgr::ClearRender()
{
    if (_bound_buffers.empty()) {
        CHECK(!_bound_buffers.empty());
        return false;
    }
    if (DrawsMainIntoWindow()) {
        Gfx::defaultFramebuffer.clearColor(RenderBuffer::GlColour(
            CoreHelper::SysVars_Exists() ? CoreHelper::SysVars().clear.getCurVal() : CoreMath::Colour::Black));
        return true;
    }
    _bound_buffers.back()->Clear();
    return true;
}

void CRenderMgr::BindForRendering()
{
    if (_bound_buffers.empty()) {
        CHECK(!_bound_buffers.empty());
        return;
    }
    if (!_bound_buffers.back()) {
        CHECK(_bound_buffers.back());
        return;
    }
    if (DrawsMainIntoWindow()) {
        Gfx::defaultFramebuffer.bind();
        return;
    }
    _bound_buffers.back()->Bind();
}

void CRenderMgr::BindCurrentTarget()
{
    // A main target not made yet holds nothing to draw on: a frame that draws through it makes it
    // when it clears it, so restoring the binding between frames need not.
    if (_bound_buffers.empty() || (_bound_buffers.back() && !_bound_buffers.back()->IsMade()))
        Gfx::defaultFramebuffer.bind();
    else
        BindForRendering();
}

bool CRenderMgr::PushTarget(const std::shared_ptr<RenderBuffer>& buffer_)
{
    if (!buffer_) {
        CHECK(buffer_);
        return false;
    }
    if (_bound_buffers.empty()) {
        CHECK(!_bound_buffers.empty());
        return false;
    }
    _bound_buffers.push_back(buffer_);
    return true;
}

void CRenderMgr::BindBufferForRendering(const std::shared_ptr<RenderBuffer>& buffer_)
{
    const std::shared_ptr<RenderBuffer> beneath = _bound_buffers.empty() ? nullptr : _bound_buffers.back();
    if (!PushTarget(buffer_))
        return;
    buffer_->BindAndClear();
    if (_flat_quad && beneath) {
        _flat_quad->Render_Flat(beneath->GetColourTexture(), std::nullopt, CoreMath::Colour::White, {},
                                BlendMode::BlendNone());
        ++_target_passes;
    }
}

void CRenderMgr::BindEmptyBufferForRendering(const std::shared_ptr<RenderBuffer>& buffer_)
{
    if (PushTarget(buffer_))
        buffer_->BindAndClear(CoreMath::Colour(0.0f, 0.0f, 0.0f, 0.0f));
}

void CRenderMgr::FinishBufferForRendering(const std::shared_ptr<RenderBuffer>& buffer_, std::optional<float> depth,
                                          const CoreMath::Colour& colour, const std::vector<NShader*>& shaders,
                                          const BlendMode& blend)
{
    if (_bound_buffers.size() < 2) {
        CHECK(_bound_buffers.size() >= 2);
        return;
    }
    const std::shared_ptr<RenderBuffer> buffer_current = _bound_buffers.back();
    _bound_buffers.pop_back();
    if (buffer_.get() != buffer_current.get()) {
        CHECK(buffer_.get() == buffer_current.get());
        BindForRendering();
        return;
    }
    BindForRendering();
    if (_flat_quad) {
        _flat_quad->Render_Flat(buffer_current->GetColourTexture(), depth, colour, shaders, blend);
        ++_target_passes;
    }
}

const std::shared_ptr<RenderBuffer>& CRenderMgr::MadeOnDemand(std::shared_ptr<RenderBuffer>& slot,
                                                             const wchar_t* name, bool with_depth)
{
    if (!slot && _buffer_main) {
        slot = RenderBuffer::Create(name, _target_size, with_depth);
        _targets_made += slot ? 1 : 0;
    }
    return slot;
}

const std::shared_ptr<RenderBuffer>& CRenderMgr::GetBufferScreen()
{
    return MadeOnDemand(_buffer_screen, L"_buffer_screen", false);
}

const std::shared_ptr<RenderBuffer>& CRenderMgr::GetBufferSpare00()
{
    return MadeOnDemand(_buffer_spare_00, L"_buffer_spare_00", true);
}

const std::shared_ptr<RenderBuffer>& CRenderMgr::GetBufferSpare01()
{
    return MadeOnDemand(_buffer_spare_01, L"_buffer_spare_01", true);
}

const std::shared_ptr<RenderBuffer>& CRenderMgr::GetBufferShaderAuto()
{
    return MadeOnDemand(_buffer_shader_auto, L"_buffer_shader_auto", false);
}

const std::shared_ptr<RenderBuffer>& CRenderMgr::GetBufferSparePublic()
{
    return MadeOnDemand(_buffer_spare_public, L"_buffer_spare_public", false);
}

bool CRenderMgr::PushLayer(const std::shared_ptr<RenderBuffer>& target)
{
    if (!target)
        return false;
    BindBufferForRendering(target);
    return true;
}

void CRenderMgr::BeginStraightLayer(bool with_depth)
{
    // The target with its own viewport, as a push would bind it.
    BindForRendering();
    ApplyDepthMode(2);
    ApplyBlendMode(BlendMode::BlendNone());
    if (!with_depth || _bound_buffers.empty() || !_bound_buffers.back() || _bound_buffers.back()->HasDepth())
        return;
    _depth_borrower = _bound_buffers.back();
    _depth_borrower->LendDepth(LayerDepth());
    ++_depth_tested_layers;
    ApplyDepthMode(2);
}

void CRenderMgr::EndStraightLayer()
{
    if (!_depth_borrower)
        return;
    _depth_borrower->LendDepth(nullptr);
    _depth_borrower.reset();
    BindCurrentTarget();
}

void CRenderMgr::FinishAutoShaderForRendering(float last_rendered_layer)
{
    if (last_rendered_layer == std::numeric_limits<float>::min()) {
        CHECK_FAILED("last_rendered_layer != std::numeric_limits<float>::min()");
        // The draw pass pushed the target: leave the stack as the push found it.
        if (_bound_buffers.size() >= 2 && _buffer_shader_auto && _bound_buffers.back() == _buffer_shader_auto) {
            _bound_buffers.pop_back();
            BindForRendering();
        }
        return;
    }
    const SysVars::AutoShader auto_shader_info = CoreHelper::SysVars_Exists()
                                                     ? CoreHelper::SysVars().shader_auto_applied.getCurVal()
                                                     : SysVars::AutoShader{};
    if (!(_buffer_shader_auto && auto_shader_info.shader)) {
        CHECK(_buffer_shader_auto && auto_shader_info.shader);
        return;
    }
    FinishBufferForRendering(_buffer_shader_auto, last_rendered_layer, CoreMath::Colour::White,
                             {auto_shader_info.shader.get()}, BlendMode::BlendAlpha());
}

Gfx::DefaultFramebuffer& CRenderMgr::GetWindowFramebuffer() { return Gfx::defaultFramebuffer; }

void CRenderMgr::ApplyBlendMode(const BlendMode& mode)
{
    if (g_blend_cache.valid && g_blend_cache.mode == mode)
        return;
    Gfx::Renderer::enable(Gfx::Renderer::Feature::Blending);
    Gfx::Renderer::setBlendFunction(mode.rgbSrcFactor, mode.rgbDstFactor, mode.alphaSrcFactor, mode.alphaDstFactor);
    Gfx::Renderer::setBlendEquation(mode.rgbEquation, mode.alphaEquation);
    g_blend_cache.mode = mode;
    g_blend_cache.valid = true;
}

void CRenderMgr::InvalidateBlendCache() { g_blend_cache = BlendCache{}; }

bool CRenderMgr::AppliedBlendModeIs(const BlendMode& mode) { return g_blend_cache.valid && g_blend_cache.mode == mode; }

void CRenderMgr::ApplyDepthMode(uint8_t mode)
{
    switch (mode) {
    case 1:
        SetDepthTest(CoreHelper::SysVars_Exists() ? CoreHelper::SysVars().use_depth_test.getCurVal() : true);
        SetDepthMask(true);
        break;
    case 0:
    case 2:
        SetDepthTest(false);
        SetDepthMask(false);
        break;
    default:
        break;
    }
}

bool CRenderMgr::DrawsMainIntoWindow() const
{
    return _drawing_into_window && !_bound_buffers.empty() && _bound_buffers.back() == _buffer_main;
}

bool CRenderMgr::DepthTestReachesABuffer() const
{
    if (!_depth_test)
        return false;
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits > 0;
}

void CRenderMgr::SetDepthTest(bool on)
{
    _depth_test = on;
    // The window's own depth buffer is no part of the picture: a frame drawn into it draws as into
    // the main target, which has none.
    if (on && !_drawing_into_window)
        Gfx::Renderer::enable(Gfx::Renderer::Feature::DepthTest);
    else
        Gfx::Renderer::disable(Gfx::Renderer::Feature::DepthTest);
}

void CRenderMgr::SetDepthMask(bool on)
{
    _depth_mask = on;
    Gfx::Renderer::setDepthMask(on && !_drawing_into_window);
}

void CRenderMgr::ApplyRenderableState(CRenderable& renderable)
{
    ApplyBlendMode(renderable.blendMode);
    ApplyDepthMode(renderable._camera_relationship == CameraRelationship::on_camera ? 0 : 1);
}

void CRenderMgr::CountDrawnName(const std::wstring& name)
{
    ++_draw_count;
    ++_draw_counts_per_name[name];
}

std::shared_ptr<Texture> CRenderMgr::GetScreenshot()
{
    auto ret = std::make_shared<Texture>();
    if (!_buffer_main || !Gfx::Context::hasCurrent()) {
        CHECK(_buffer_main && Gfx::Context::hasCurrent());
        return ret;
    }
    Gfx::Framebuffer& framebuffer = GetBufferMain()->GetFramebuffer();
    Image::Image2D image = framebuffer.read(framebuffer.viewport());
    if (!ret->loadFromData(std::move(image)))
        CHECK_FAILED("ret.loadFromData(std::move(image))");
    // Reading bound the main target for reading only; drawing goes on where it was.
    return ret;
}

CoreMath::Vector2i CRenderMgr::TargetPixels(const CoreMath::Vector2i& units) const
{
    if (_target_size == _render_size || _render_size.x() <= 0 || _render_size.y() <= 0)
        return units;
    const auto scaled = [](int value, int to, int from) {
        return std::max(1, static_cast<int>((static_cast<int64_t>(value) * to + from - 1) / from));
    };
    return {scaled(units.x(), _target_size.x(), _render_size.x()), scaled(units.y(), _target_size.y(), _render_size.y())};
}

void CRenderMgr::SwapTargets(TargetSet& other)
{
    std::swap(_buffer_main, other.main);
    std::swap(_buffer_screen, other.screen);
    std::swap(_buffer_spare_00, other.spare_00);
    std::swap(_buffer_spare_01, other.spare_01);
    std::swap(_buffer_shader_auto, other.shader_auto);
    std::swap(_buffer_spare_public, other.spare_public);
    std::swap(_pipeline_targets, other.pipeline);
    std::swap(_pipeline_size, other.pipeline_size);
    std::swap(_layer_depth, other.layer_depth);
    std::swap(_target_size, other.size);
}

std::unique_ptr<Gfx::PixelRead> CRenderMgr::RenderPicture(const CoreMath::Vector2i& size)
{
    if (!Gfx::Context::hasCurrent() || !_buffer_main || !_flat_quad || size.x() <= 0 || size.y() <= 0 ||
        _bound_buffers.size() != 1 || _object_passes != 0)
        return nullptr;
    // A set whose picture is still being read is left to the read, and a new one made.
    if (!_picture_targets || _picture_targets->size != size || !_picture_read.expired()) {
        auto made = std::make_unique<TargetSet>();
        made->main = RenderBuffer::Create(L"_buffer_picture", size, false);
        if (!made->main)
            return nullptr;
        made->size = size;
        _picture_targets = std::move(made);
    }
    _last_picture_copied = MainHoldsPicture();
    if (_last_picture_copied) {
        // Nothing waits for the last frame: the copy reads it after it in the GPU's order. Drawn
        // with the flat quad, whose program the frames have built (a software driver would build
        // a blit's at the first save), filtered as a smooth window copy; that copy sets its own
        // filter again.
        RenderBuffer& target = *_picture_targets->main;
        Gfx::Framebuffer& framebuffer = target.GetFramebuffer();
        target.Bind();
        Gfx::Texture2D& texture = _buffer_main->GetColourTexture();
        texture.setMagnificationFilter(Gfx::SamplerFilter::Linear);
        texture.setMinificationFilter(Gfx::SamplerFilter::Linear, Gfx::SamplerMipmap::Linear);
        _flat_quad->Render_Flat(texture, std::nullopt, CoreMath::Colour::White, {}, BlendMode::BlendNone());
        const auto kept = std::make_shared<const std::shared_ptr<RenderBuffer>>(_picture_targets->main);
        _picture_read = kept;
        auto picture = std::make_unique<Gfx::PixelRead>(framebuffer, framebuffer.viewport(), kept);
        BindCurrentTarget();
        return picture;
    }
    // As every frame does: the software rasteriser's last frame is done before anything is drawn.
    Gfx::Renderer::finish();
    SwapTargets(*_picture_targets);
    _bound_buffers.front() = _buffer_main;
    // The window's frame is drawn again from the main target while the picture's are in use.
    const bool behind_window = std::exchange(_main_behind_window, false);
    const FramePlan plan = PlanFrame();
    ClearRender();
    // The scene at the moment of the save: nothing moves for the picture.
    Render_Objects(plan, 0.0);
    // Read while the game goes on; the read keeps its target until it has copied it.
    Gfx::Framebuffer& framebuffer = _buffer_main->GetFramebuffer();
    const auto kept = std::make_shared<const std::shared_ptr<RenderBuffer>>(_buffer_main);
    _picture_read = kept;
    auto picture = std::make_unique<Gfx::PixelRead>(framebuffer, framebuffer.viewport(), kept);
    SwapTargets(*_picture_targets);
    _bound_buffers.front() = _buffer_main;
    _main_behind_window = behind_window;
    BindCurrentTarget();
    return picture;
}

void TVCORE_CHECK_RENDERER_STATUS_IMPL(const char* file, int line)
{
    const std::function<uint32_t()>& source = ErrorSource();
    if (!source && !Gfx::Context::hasCurrent())
        return;
    const auto next = [&source] {
        return source ? static_cast<Gfx::Renderer::Error>(source()) : Gfx::Renderer::error();
    };
    for (Gfx::Renderer::Error error = next(); error != Gfx::Renderer::Error::NoError; error = next()) {
        std::ostringstream info;
        info << "\n\ngl error: " << error << "\nFILE:" << ShortenSourcePath(file ? file : "") << "\nLINE:" << line;
        ReportFailedCheck("false", __FILE__, __LINE__, "TVCORE_CHECK_RENDERER_STATUS_IMPL", info.str());
        Os::BreakIfDebuggerPresent(false);
        if (error == Gfx::Renderer::Error::OutOfMemory) {
            CLogMgr::Log(CLogMgr::warning,
                         std::string_view("Gfx::Renderer::Error::OutOfMemory. attempting to release unused resources"));
            Release_UnusedResources(false);
        }
    }
}

void CheckRendererStatus(const char* file, int line)
{
    if (!CoreMgr::Exists())
        return;
    const CoreApp::MyAppAbstract* app = CoreMgr::GetInstance().GetApp();
    if (app && app->GetAppType() == 3)
        TVCORE_CHECK_RENDERER_STATUS_IMPL(file, line);
}

void CheckRendererStatusAlways(const char* file, int line) { TVCORE_CHECK_RENDERER_STATUS_IMPL(file, line); }

void SetRendererErrorSourceForTests(std::function<uint32_t()> source) { ErrorSource() = std::move(source); }

}  // namespace zav
