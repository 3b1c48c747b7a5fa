#include "Code/81.Components/Buffers/FaceBuffer.h"

#include <cmath>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/Text/Textbox/sTextbox.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Buffers/FaceBufferImpl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Font.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"

namespace zav {

namespace {

constexpr CoreMath::Colour kGlyphBoxColour(225.0f, 225.0f, 0.0f, 255.0f);

}  // namespace

CFaceBuffer::CFaceBuffer() = default;
CFaceBuffer::~CFaceBuffer() = default;
CFaceBuffer::CFaceBuffer(const CFaceBuffer&) = default;
CFaceBuffer& CFaceBuffer::operator=(const CFaceBuffer&) = default;

void CFaceBuffer::setCharacter(wchar_t character)
{
    if (character == _character)
        return;
    _character = character;
    _geometry_dirty = true;
}

void CFaceBuffer::setFont(const std::shared_ptr<Font>& font)
{
    if (font == _font)
        return;
    _font = font;
    _geometry_dirty = true;
}

bool CFaceBuffer::setCharacterSize(int32_t size)
{
    // FreeType would render anything it is given, however huge.
    if (size < 1 || size > MaxCharacterSize) {
        ZAV_LOG_ERROR(L"invalid char size: {}", size);
        return false;
    }
    if (size != _character_size) {
        _character_size = size;
        _geometry_dirty = true;
    }
    return true;
}

void CFaceBuffer::setTextStyle(int32_t style)
{
    if (style == _text_style)
        return;
    _text_style = style;
    _geometry_dirty = true;
}

void CFaceBuffer::setOutlineThickness(float thickness)
{
    if (!std::isfinite(thickness) || thickness < 0.0f)
        thickness = 0.0f;
    if (thickness > MaxOutlineThickness)
        thickness = MaxOutlineThickness;
    if (thickness == _outline_thickness)
        return;
    _outline_thickness = thickness;
    _geometry_dirty = true;
}

void CFaceBuffer::setOutlineColor(const FaceColour& colour)
{
    if (!(colour == _outline_colour))
        _outline_colour = colour;
}

const Glyph& CFaceBuffer::EmptyGlyph()
{
    static const Glyph empty;
    return empty;
}

const Glyph& CFaceBuffer::getGlyph() const
{
    if (!_font) {
        CHECK_FAILED("font");
        return EmptyGlyph();
    }
    if (_character == 0)
        return EmptyGlyph();
    return _font->getGlyph(static_cast<uint32_t>(_character), static_cast<uint32_t>(_character_size),
                           _text_style != FaceStyle::Regular, 0.0f);
}

void CFaceBuffer::ensureGeometryUpdate()
{
    if (!_font) {
        CHECK_FAILED("_font");
        return;
    }
    if (!_geometry_dirty || _character == 0)
        return;
    _geometry_dirty = false;
    const bool bold = (_text_style & FaceStyle::Bold) != 0;
    const auto code_point = static_cast<uint32_t>(_character);
    const auto size = static_cast<uint32_t>(_character_size);
    _fill_glyph = &_font->getGlyph(code_point, size, bold, 0.0f);
    _fill_impl = CBufferMgr::GetInstance().GetFaceBufferImpl();
    if (_outline_thickness != 0.0f) {
        const auto stroke = static_cast<float>(static_cast<int32_t>(_outline_thickness));
        _outline_glyph = &_font->getGlyph(code_point, size, bold, stroke);
        _outline_impl = CBufferMgr::GetInstance().GetFaceBufferImpl();
    }
}

bool CFaceBuffer::IsDrawable() const { return _character != 0 && _character != L'\t' && _character != L'\n'; }

void CFaceBuffer::Render(NState_Abstract& parent_state, NObj& face, const glm::mat4& matrix, float alpha)
{
    if (!IsDrawable() || !_font)
        return;
    ensureGeometryUpdate();
    RenderActual(parent_state, face, matrix, alpha, false);
}

void CFaceBuffer::RenderOutline(NState_Abstract& parent_state, NObj& face, const glm::mat4& matrix, float alpha)
{
    if (!IsDrawable() || !_font || !(_outline_thickness > 0.0f))
        return;
    ensureGeometryUpdate();
    // The offset is in the face's own pixels.
    const glm::mat4 shifted =
        matrix * CoreMath::Matrix4::translation({static_cast<float>(_outline_offset.x()),
                                                 static_cast<float>(_outline_offset.y()), 0.0f});
    RenderActual(parent_state, face, shifted, alpha, true);
}

std::optional<glm::mat4> CFaceBuffer::PassQuad(const glm::mat4& matrix, bool outline)
{
    if (!IsDrawable() || !_font || (outline && !(_outline_thickness > 0.0f)))
        return std::nullopt;
    ensureGeometryUpdate();
    if (!outline)
        return _fill_glyph ? std::optional(CFaceBufferImpl::QuadMatrix(*_fill_glyph, matrix, 0)) : std::nullopt;
    if (!_outline_glyph)
        return std::nullopt;
    const glm::mat4 shifted =
        matrix * CoreMath::Matrix4::translation({static_cast<float>(_outline_offset.x()),
                                                 static_cast<float>(_outline_offset.y()), 0.0f});
    return CFaceBufferImpl::QuadMatrix(*_outline_glyph, shifted, static_cast<int>(_outline_thickness));
}

void CFaceBuffer::RenderGlyphBox(const glm::mat4& matrix)
{
    ensureGeometryUpdate();
    if (!_fill_glyph || !CRenderMgr::Exists())
        return;
    const float border = static_cast<float>(_fill_glyph->hasBitmap);
    const glm::mat4 box = matrix * CoreMath::Matrix4::translation({-border, -border, 0.0f})
                          * CoreMath::Matrix4::scaling({static_cast<float>(_fill_glyph->textureRect.width()),
                                                        static_cast<float>(_fill_glyph->textureRect.height()), 1.0f})
                          * CoreMath::Matrix4::translation({0.5f, 0.5f, 0.0f});
    CRenderMgr::GetInstance().RenderWireframe(box, kGlyphBoxColour, false);
}

void CFaceBuffer::RenderActual(NState_Abstract& parent_state, NObj& face, const glm::mat4& matrix, float alpha,
                               bool outline)
{
    if (alpha <= 0.0f)
        return;
    std::wstring label = face.getName() + L"_" + std::wstring(1, _character);
    if (outline)
        label += L"_outline";
    const auto* textbox = dynamic_cast<const sTextbox*>(&parent_state);
    if (!textbox) {
        CHECK_FAILED("stextbox");
        return;
    }
    // The glyph-by-glyph method 2 draws a centred outline and its fill in one pass.
    const bool combined = textbox->formatSettings.text_draw_method == 2 && _character != L'-' && _character != L'\x30FC'
                          && _outline_thickness > 0.0f && _outline_offset == CoreMath::Vector2i(0, 0);
    if (!outline) {
        if (!combined && _fill_impl)
            _fill_impl->Render(label, parent_state, _fill_glyph, matrix, _fill_colour.WithAlphaFactor(alpha), 0,
                               std::nullopt);
        return;
    }
    if (!_outline_impl)
        return;
    std::optional<CFaceBufferImpl::InnerGlyph> inner;
    if (combined)
        inner = CFaceBufferImpl::InnerGlyph{_fill_glyph, _fill_colour.WithAlphaFactor(alpha)};
    _outline_impl->Render(label, parent_state, _outline_glyph, matrix, _outline_colour.WithAlphaFactor(alpha),
                          static_cast<int>(_outline_thickness), inner);
}

}  // namespace zav
