/*
 * Draws a text box one frame at a time, letter by letter while its text flows and whole once the
 * flow has ended. Draw chooses between AdvanceFlow, which turns elapsed time into a count of shown
 * letters, and DrawFinishedText, which may add the wait icon; both go through DrawWholeText, and
 * the ruby boxes follow as nested draws. With draw method 0 the letters are first rendered into a
 * picture and then shown as one quad, so a finished text is not rendered again until
 * _whole_text_current is cleared. The layout and clip helpers settle how large that picture is and
 * where the text's origin lies in it.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Buffers/TextPicture.h"
#include "Code/81.Components/Buffers/TextboxBuffer.h"
#include "Code/81.Components/Buffers/TextboxRenderInfo.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/RenderMgr/BlendMode.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Glyph.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/FlatProgram.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

constexpr int32_t kDrawAutoWaitFallbackMs = 4500;

// "vn_sysAutoWait" in milliseconds, guarded as the speed variables are.
double DrawAutoWaitMs()
{
    if (!CoreHelper::SysVars_Exists())
        return kDrawAutoWaitFallbackMs;
    const auto& vars = CoreHelper::SysVars().user_vars.getCurVal().el;
    const auto found = vars.find(L"vn_sysAutoWait");
    if (found == vars.end() || !found->second.value || !found->second.value->IsNumber())
        return kDrawAutoWaitFallbackMs;
    const double ms = found->second.GetNumber();
    // With NaN or positive infinity the elapsed-time test in Draw would not come true and the text
    // would not repeat. Zero and negative waits pass through and are reached in the first finished
    // frame.
    return std::isfinite(ms) ? ms : kDrawAutoWaitFallbackMs;
}

TextReadMethod DrawReadMethod()
{
    // Without system variables the method counts as normal, so a result of read_skip implies that
    // they exist; ShowSkippedText relies on this.
    return CoreHelper::SysVars_Exists() ? CoreHelper::SysVars().sysTextReadMethod : TextReadMethod::normal;
}

CameraRelationship DrawCameraRelationship(const NState_Abstract& state)
{
    const CRenderable* renderable = state.TryGetComponent<CRenderable>();
    return renderable ? renderable->_camera_relationship : CameraRelationship::camera_default;
}

// The whole-text texture's layout: the glyphs' outlines and shadow offsets around the text bounds.
struct DrawTextureLayout {
    float margin = 1.0f;
    CoreMath::Vector2i min_offset{0, 0};
    CoreMath::Vector2i size{0, 0};
    // Where the text's origin lies in the texture.
    glm::vec3 origin{0.0f};
    // The top left of the glyphs in the text's own space.
    glm::vec2 text_start{0.0f};
};

// Widens the tight bounds by each glyph's drawn place, then adds room for the thickest outline and
// the furthest shadow offsets. Null faces are passed over. For a text object the glyph places are
// replaced further down, but its outlines and offsets still count.
DrawTextureLayout DrawLayoutOf(const sTextbox& state, bool text_object)
{
    DrawTextureLayout layout;
    float thickest = 0.0f;
    // Both offset extremes start at 0, so the unshifted glyph keeps its room even when all offsets
    // point the same way.
    CoreMath::Vector2i max_offset{0, 0};
    // The tight bounds are taken before alignment moves the lines; the picture must hold the
    // glyphs where they are drawn.
    const CoreMath::Rect<float>& tight = state.getTextTightBounds();
    float left = tight.left();
    float top = tight.top();
    float right = tight.left() + tight.width();
    float bottom = tight.top() + tight.height();
    for (const sTextbox::Line& line : state.getNLines()) {
        for (const std::shared_ptr<NFace>& face : line) {
            if (!face)
                continue;
            const CFaceBuffer& look = face->GetFaceBuffer();
            const CoreMath::Vector2f at = face->GetTransform().getZavPositionTLXY();
            const Glyph& glyph = look.getGlyph();
            left = std::min(left, at.x());
            top = std::min(top, at.y());
            right = std::max(right, at.x() + static_cast<float>(glyph.textureRect.w));
            bottom = std::max(bottom, at.y() + static_cast<float>(glyph.textureRect.h));
            thickest = std::max(thickest, look.getOutlineThickness());
            const CoreMath::Vector2i offset = look.getOutlineOffset();
            layout.min_offset = {std::min(layout.min_offset.x(), offset.x()), std::min(layout.min_offset.y(), offset.y())};
            max_offset = {std::max(max_offset.x(), offset.x()), std::max(max_offset.y(), offset.y())};
        }
    }
    layout.margin = 1.0f + thickest;
    if (text_object) {
        // A text object is not aligned; its text lies around its origin (see below).
        left = 0.0f;
        top = 0.0f;
        right = tight.width();
        bottom = tight.height();
    } else {
        // Taking in 0 keeps the text's origin inside the picture even when alignment has moved the
        // glyphs away from it.
        left = std::min(left, 0.0f);
        top = std::min(top, 0.0f);
    }
    // For example, a width of 100 with a thickest outline of 2 gives a margin of 3; x offsets
    // between -2 and 4 then make 100 + 6 + 4 + 2 = 112. The origin's x is 3 + 2 = 5 when left is
    // 0.
    layout.size = {static_cast<int32_t>(right - left + 2.0f * layout.margin) + max_offset.x() - layout.min_offset.x(),
                   static_cast<int32_t>(bottom - top + 2.0f * layout.margin) + max_offset.y() - layout.min_offset.y()};
    layout.text_start = {left, top};
    layout.origin = {layout.margin - static_cast<float>(layout.min_offset.x()) - left,
                     layout.margin - static_cast<float>(layout.min_offset.y()) - top, 0.0f};
    // Doubles the area and shifts the origin by half the old size, which leaves the text in the
    // middle. A width of 112 becomes 224, with the text's part running from 56 to 168.
    if (text_object) {
        layout.origin += glm::vec3(static_cast<float>(layout.size.x()) * 0.5f, static_cast<float>(layout.size.y()) * 0.5f,
                                   0.0f);
        layout.size = {layout.size.x() * 2, layout.size.y() * 2};
    }
    return layout;
}

// The part of the layout a texture can hold: all of it, or, beyond the graphics limit, as much as
// the limit allows from where the text starts.
struct DrawTextureClip {
    CoreMath::Vector2i offset{0, 0};
    CoreMath::Vector2i size{0, 0};
};

// Cuts each axis on its own, so a long single line loses width but keeps its full height. A limit
// of 0 or less leaves the layout uncut.
DrawTextureClip DrawClipOf(const DrawTextureLayout& layout)
{
    DrawTextureClip clip{{0, 0}, layout.size};
    const int limit = Gfx::Context::maxTextureSize();
    if (limit <= 0)
        return clip;
    // A text object's text lies in the middle of its area.
    const glm::vec3 corner = layout.origin - glm::vec3(layout.margin - static_cast<float>(layout.min_offset.x()) -
                                                           layout.text_start.x,
                                                       layout.margin - static_cast<float>(layout.min_offset.y()) -
                                                           layout.text_start.y,
                                                       0.0f);
    // Starts the kept window at the text, but not so late that it would run past the area's end.
    // With a limit of 4096, a text object 3000 wide has an area of 6000 and its text starts at
    // 1500: the window covers 1500 to 5596 and holds the whole text up to 4500. The early return
    // also guarantees that size - limit is positive, as std::clamp needs its bounds in order.
    const auto axis = [limit](int32_t size, float start, int32_t& offset, int32_t& kept) {
        if (size <= limit)
            return;
        offset = std::clamp(static_cast<int32_t>(start), 0, size - limit);
        kept = limit;
    };
    int32_t offset_x = 0;
    int32_t offset_y = 0;
    int32_t size_x = clip.size.x();
    int32_t size_y = clip.size.y();
    axis(layout.size.x(), corner.x, offset_x, size_x);
    axis(layout.size.y(), corner.y, offset_y, size_y);
    clip.offset = {offset_x, offset_y};
    clip.size = {size_x, size_y};
    return clip;
}

// Smoothed glyph edges blend towards the glyph's own colour.
CoreMath::Colour DrawClearColour(const sTextbox& state)
{
    CoreMath::Colour colour(0.0f, 0.0f, 0.0f, 0.0f);
    if (state.formatSettings.draw_single_texture_clear_colour) {
        colour = *state.formatSettings.draw_single_texture_clear_colour;
    } else {
        // One outlined glyph anywhere selects the outline colour, but the colour itself comes from
        // the last face, even if that face has no outline. Without any face it stays black.
        const NFace* last = nullptr;
        bool outlined = false;
        for (const sTextbox::Line& line : state.getNLines()) {
            for (const std::shared_ptr<NFace>& face : line) {
                if (!face)
                    continue;
                last = face.get();
                outlined = outlined || face->GetFaceBuffer().getOutlineThickness() > 0.0f;
            }
        }
        if (last)
            colour = outlined ? last->GetFaceBuffer().getOutlineColor().colour0
                              : last->GetFaceBuffer().getFillColor().colour0;
    }
    // A configured clear colour loses its alpha too, so the picture's background stays
    // transparent.
    colour.a = 0.0f;
    return colour;
}

// The icon restarts its animation for each new text, whichever box shows it.
std::wstring& DrawLastIconText()
{
    static std::wstring text;
    return text;
}

}  // namespace

void NTextbox::Draw(double ms)
{
    {
        const sTextbox& state = GetState();
        if (!state.getCurFaceInfo().getFont() || !state.drawEnabled)
            return;
    }
    // Outside play mode, or while text is skipped, the flow is ended before the choice below, so
    // the whole text is drawn in this same frame.
    const bool instant = !CoreHelper::CoreVars().gameplaymode.load() || DrawReadMethod() == TextReadMethod::read_skip;
    if (instant)
        ClearWait();
    const int32_t speed = GetState().GetTextSpeed();
    // A speed of 0 must not reach AdvanceFlow, which divides by it; such a text counts as finished
    // at once.
    if (!instant && speed != 0 && getTextCurrentlyFlowing()) {
        AdvanceFlow(ms);
    } else {
        DrawFinishedText(ms);
        const TextboxFormatSettings& settings = GetState().formatSettings;
        if (settings.repeat_display) {
            // The wait adds up over finished frames and starts from 0 again after each restart. At
            // 16 ms a frame, the fallback of 4500 ms is reached in the 282nd frame. Without
            // text_speed_follow_auto the flow restarts after a single finished frame.
            if (settings.text_speed_follow_auto) {
                _repeat_wait_ms += ms;
                if (_repeat_wait_ms >= DrawAutoWaitMs()) {
                    RestartFlow();
                    _repeat_wait_ms = 0.0;
                }
            } else {
                RestartFlow();
                _repeat_wait_ms = 0.0;
            }
        }
    }
    // Comes after the box's own text, so the readings are measured against the letters shown in
    // this frame, not the previous one.
    DrawRubyText(ms);
}

void NTextbox::ShowSkippedText()
{
    // These tests repeat the ones that Draw and its caller's frame depend on. Ending the flow for
    // a box that would not be drawn would release the waiting script too early.
    if (!getTextCurrentlyFlowing() || GetRunState() != NRunState::running ||
        DrawReadMethod() != TextReadMethod::read_skip)
        return;
    const sTextbox& state = GetState();
    if (!state.getCurFaceInfo().getFont() || !state.drawEnabled)
        return;
    // Nothing is drawn while drawing is held or the player draws no frames.
    if (!CoreHelper::SysVars().allow_render.getCurVal() || !CoreMgr::Exists() || !CoreMgr::GetInstance().DrawsFrames())
        return;
    ClearWait();
}

void NTextbox::AdvanceFlow(double ms)
{
    // A requested restart takes effect here, in the next flowing frame. The clock is reset before
    // this frame's time is added, so the first frame already moves the flow on by ms.
    if (_restart_flow) {
        _flow_shown_count = 0;
        _restart_flow = false;
        _flowing = true;
        _flow_ms = 0.0;
    }
    _flow_ms += ms;
    const sTextbox& state = GetState();
    const int32_t speed = state.GetTextSpeed();
    // The speed is the time per letter in milliseconds. The count comes from the total time and
    // not from a sum of rounded steps, so no fraction is lost and a long frame brings in several
    // letters.
    const double reached = _flow_ms / static_cast<double>(static_cast<float>(speed));
    _flow_shown_count = static_cast<int32_t>(std::floor(reached));
    const std::wstring& text = state.getString();
    // Adding in 64 bits avoids overflow, and the clamp keeps the prefix within the text: a start
    // of 10 with a count of 25 in a text of 30 letters gives 30.
    const auto shown = static_cast<size_t>(std::clamp<int64_t>(int64_t{_flow_start_index} + _flow_shown_count, 0,
                                                               static_cast<int64_t>(text.size())));
    _displayed_text = text.substr(0, shown);

    TextboxRenderInfo info;
    info.start_index = _flow_start_index;
    // Rounded up where the shown count is rounded down, so the letter still fading in is drawn
    // too. At a speed of 40, 100 ms reach 2.5: two letters count as shown and three are drawn.
    info.visible_count = static_cast<int32_t>(std::ceil(reached));
    info.elapsed_ms = _flow_ms;
    info.delta_ms = ms;
    DrawWholeText(info);
    // The next frame's letters differ; the picture keeps what stays.
    _whole_text_current = false;

    // The letter rule ends the flow only when the last letter was drawn; a box at alpha 0, or one
    // drawn nowhere, ends it when the last letter's time is up.
    if (_flowing) {
        const sTextbox& now = GetState();
        const auto length = static_cast<int32_t>(now.getString().size());
        // The empty text is tested first, as it has no last letter to ask about. Otherwise the
        // flow ends when the last letter's alpha has risen to the full 255.
        if (length == 0 ||
            CTextboxBuffer::CalcAlphaLetter(length - 1, length, 255, info.start_index, info.visible_count,
                                            static_cast<int32_t>(info.elapsed_ms), now.formatSettings.textFlowStrength,
                                            speed) == 255)
            ClearWait();
    }
}

void NTextbox::DrawFinishedText(double ms)
{
    // Also reached with a flow still pending when the speed is 0. Ending it here makes the ruby
    // boxes, drawn later in the frame, show their readings whole as well.
    ClearWait();
    DrawWholeText(TextboxRenderInfo{});
    if (GetState().getString().empty())
        return;
    const CoreVariables& core = CoreHelper::CoreVars();
    bool show = false;
    if (core.gameplaymode.load()) {
        Parser* top = CParserMgr::Exists() ? CParserMgr::GetInstance().TopMostParser() : nullptr;
        const CTweenCtrl* tweens = GetState().TryGetComponent<CTweenCtrl>();
        // In play mode the icon needs this box to be the one in use, the topmost parser to be in
        // PARSE_FIN and no tween to be running on the box.
        show = top && top->getParserState() == ParserState::PARSE_FIN && CoreHelper::SysVars_Exists() &&
               CoreHelper::SysVars().curUseTextboxName.getCurVal() == getName() && !(tweens && tweens->IsTweening());
    } else {
        show = core.show_wait_icon_outside_gameplay;
    }
    if (show)
        DrawWaitingForUserInputIcon(ms);
}

void NTextbox::DrawWholeText(TextboxRenderInfo info)
{
    sTextbox& state = GetState();
    if (state.getNLines().empty())
        return;
    info.draw_method = state.formatSettings.text_draw_method;
    // Headless hosts have nothing to draw into.
    if (!Gfx::Context::hasCurrent() || !CCameraMgr::Exists() || !CRenderMgr::Exists())
        return;
    // Methods other than 0 render the letters straight to the current target on each draw and
    // leave the picture alone.
    if (info.draw_method != 0)
        _textbox_buffer->Render(*this, info);
    else
        DrawThroughTexture(info);
    _textbox_buffer->RenderBoundingBox(*this);
}

Gfx::Texture2D* NTextbox::GetWholeTextTexture() const
{
    return _whole_text_current ? _text_picture->GetTexture() : nullptr;
}

std::wstring NTextbox::SurfaceName()
{
    const CNode* node = GetState().TryGetComponent<CNode>();
    const NObj* parent = node ? node->GetParent() : nullptr;
    // Ruby boxes share one name, so the base box's name tells them apart. The quotes look
    // unbalanced because the log message puts its own pair around the result, giving 'rubyTextbox'
    // of 'main'. The parent is found because a ruby box is attached while it is drawn.
    if (parent && dynamic_cast<const NTextbox*>(parent))
        return fmt::format(L"{}' of '{}", getName(), parent->getName());
    return getName();
}

void NTextbox::DrawThroughTexture(TextboxRenderInfo& info)
{
    if (!CBufferMgr::Exists() || !CShaderMgr::Exists())
        return;
    sTextbox& state = GetState();
    const DrawTextureLayout layout = DrawLayoutOf(state, getNType() == NType::text);
    if (layout.size.x() <= 0 || layout.size.y() <= 0)
        return;
    const DrawTextureClip clip = DrawClipOf(layout);
    // The error repeats when the needed size changes, not on each frame with the same size.
    if (clip.size != layout.size && layout.size != _oversize_reported) {
        ZAV_LOG_ERROR(L"text: '{}' needs a {}x{} texture, beyond the graphics limit of {}. drawn clipped.",
                      SurfaceName(), layout.size.x(), layout.size.y(), Gfx::Context::maxTextureSize());
        _oversize_reported = layout.size;
    }
    // Zero unless the picture is clipped. It is taken off the origin when the letters are rendered
    // and added back when the quad is placed, so clipping does not move the text on screen.
    const glm::vec3 shift(static_cast<float>(clip.offset.x()), static_cast<float>(clip.offset.y()), 0.0f);
    CRenderMgr& render = CRenderMgr::GetInstance();
    if (!_whole_text_current) {
        const TextPicture::Area area{clip.size, layout.origin - shift, DrawClearColour(state)};
        if (!_text_picture->Reserve(area))
            return;
        const std::optional<CTextboxBuffer::Letters> letters = CTextboxBuffer::PrepareLetters(*this, info);
        const bool drawn = letters && _text_picture->Update(*this, *letters);
        // Bound again before the result is looked at, so that drawing after a failed update also
        // goes to the current target.
        render.BindCurrentTarget();
        if (!drawn) {
            CHECK_FAILED("_texture_whole_text");
            return;
        }
        // Runs only after a successful update. A failure leaves _whole_text_current false, so the
        // next draw tries again.
        CTextboxBuffer::FinishLetters(*this, info, *letters);
        _whole_text_current = true;
    }
    Gfx::Texture2D* gl = _text_picture->GetTexture();
    const std::shared_ptr<Gfx::FlatProgram> flat =
        std::dynamic_pointer_cast<Gfx::FlatProgram>(CShaderMgr::GetInstance().loadShader(L"vn_magnum_FlatGL3D_tex"));
    if (!gl || !flat)
        return;
    // Filtered as a picture the engine made is, by "imageDefaultQuality".
    const bool smooth = !CoreHelper::SysVars_Exists() ||
                        CoreHelper::SysVars().imageDefaultQuality.getCurVal() == ImageQuality::smooth;
    const Gfx::SamplerFilter filter = smooth ? Gfx::SamplerFilter::Linear : Gfx::SamplerFilter::Nearest;
    // Set on each draw, so a changed quality setting takes effect without rendering the letters
    // again.
    gl->setMagnificationFilter(filter).setMinificationFilter(filter, Gfx::SamplerMipmap::Base);

    // The text's area lies at the texture's origin.
    const CoreMath::Vector2i target = _text_picture->GetTargetSize();
    glm::mat3 texture_matrix(1.0f);
    // The texture can be larger than the area in use. With 300 of 512 columns used the factor is
    // about 0.586, which keeps the unused rest off the quad.
    texture_matrix[0][0] = static_cast<float>(clip.size.x()) / static_cast<float>(target.x());
    texture_matrix[1][1] = static_cast<float>(clip.size.y()) / static_cast<float>(target.y());

    CTransform& transform = state.GetComponent<CTransform>();
    // The rightmost factor applies first: the quad is scaled to the clipped size, then moved so
    // that the text's origin falls on the transform's origin. With an origin of (5, 3) and no
    // clipping its corner lies at (-5, -3).
    const glm::mat4 matrix =
        CCameraMgr::GetInstance().GetTransformationProjectionMatrix(transform, DrawCameraRelationship(state)) *
        CoreMath::Matrix4::translation(shift - layout.origin) *
        CoreMath::Matrix4::scaling({static_cast<float>(clip.size.x()), static_cast<float>(clip.size.y()), 1.0f});
    if (CRenderable* renderable = state.TryGetComponent<CRenderable>())
        render.ApplyRenderableState(*renderable);
    const CColour* colour = state.TryGetComponent<CColour>();
    // The letters' colours are already in the picture, so the box adds only its alpha, and a box
    // without a colour component is opaque.
    const float alpha = (colour ? static_cast<float>(colour->GetVal().a) : 255.0f) / 255.0f;
    flat->setColor(Gfx::Color4(1.0f, 1.0f, 1.0f, alpha))
        .setTransformationProjectionMatrix(matrix)
        .setTextureMatrix(texture_matrix)
        .bindTexture(*gl);
    flat->draw(*CBufferMgr::GetInstance().GetSharedQuadMesh());
    render.CountDrawnName(getName());
}

void NTextbox::DrawWaitingForUserInputIcon(double ms)
{
    if (DrawReadMethod() == TextReadMethod::read_continue)
        return;
    sTextbox& state = GetState();
    if (state.waitIcons.empty() || !state.waitIcons.front().icon)
        return;
    const std::shared_ptr<NSprite> icon = state.waitIcons.front().icon;
    sSprite& iconState = icon->GetState();
    if (CRenderable* renderable = iconState.TryGetComponent<CRenderable>())
        renderable->_camera_relationship = DrawCameraRelationship(state);
    // The remembered text is shared by all boxes, so two boxes showing the same text one after the
    // other do not restart the animation.
    if (DrawLastIconText() != state.getString()) {
        if (CSpriteAnimationCtrl* animation = iconState.TryGetComponent<CSpriteAnimationCtrl>())
            animation->RestartAnimation();
        DrawLastIconText() = state.getString();
    }
    // Must be in place before the icon is attached and last until it is detached; otherwise these
    // steps could mark the finished picture as out of date.
    const NotifySuspension quiet(*this);
    if (!AttachChild(icon, "mynode.AddChild(pIcon)"))
        return;
    icon->DrawObj(ms);
    DetachChild(icon);
}

void NTextbox::DrawRubyText(double ms)
{
    // A copy, so the loop does not depend on the state's own map while the boxes draw, and each
    // box is kept alive by its pointer here.
    const std::map<int32_t, RubyInfo> rubies = GetState().ruby;
    if (rubies.empty())
        return;
    const bool flowing = getTextCurrentlyFlowing();
    const size_t reference = _flowing ? _displayed_text.size() : GetState().getString().size();
    const int32_t base_speed = GetState().GetTextSpeed();
    const int32_t strength = GetState().formatSettings.textFlowStrength;
    for (const auto& [index, rubyText] : rubies) {
        // A word starting at index 5 gets its reading once 5 letters are shown, just as its own
        // first letter begins to appear. A reading's flow clock runs in its Draw, so passing over
        // the box here holds the reading at its start.
        if (rubyText.position.x() > static_cast<int32_t>(reference))
            continue;
        const std::shared_ptr<NTextbox>& box = rubyText.ruby_textbox;
        if (!box)
            continue;
        const NotifySuspension quiet(*this);
        const NotifySuspension quietRuby(*box);
        if (!AttachChild(box, "mynode.AddChild(rubyText.ruby_textbox)"))
            return;
        TextboxFormatSettings& settings = box->GetState().formatSettings;
        settings.text_speed_follow_auto = false;
        // An empty reading has nothing to flow: speed 0, without dividing by its length.
        settings.textSpeed = rubyText.ruby.empty()
                                 ? 0
                                 : static_cast<int32_t>(static_cast<float>(base_speed) *
                                                        static_cast<float>(rubyText.word.size()) /
                                                        static_cast<float>(rubyText.ruby.size()));
        settings.textFlowStrength = strength;
        if (!flowing)
            box->ClearWait();
        box->Draw(ms);
        DetachChild(box);
    }
}

}  // namespace zav
