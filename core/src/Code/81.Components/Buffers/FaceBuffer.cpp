#include "Code/81.Components/Buffers/FaceBuffer.h"

#include <cmath>

#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Buffers/FaceBufferImpl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Font.h"
#include "Code/90.Utility/Check.h"

namespace zav {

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
    RenderActual(parent_state, face, matrix, alpha, true);
}

void CFaceBuffer::RenderGlyphBox(const glm::mat4& /*matrix*/) {}

void CFaceBuffer::RenderActual(NState_Abstract& /*parent_state*/, NObj& /*face*/, const glm::mat4& /*matrix*/,
                               float /*alpha*/, bool /*outline*/)
{
}

}  // namespace zav
