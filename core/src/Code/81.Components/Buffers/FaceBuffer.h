// The look of one displayed character and its drawing: character, font, size and style, a fill
// gradient, an outline (the text shadow) with its gradient, thickness and offset, and the two layout
// values the text layout stores on it. A plain value: each glyph face owns one, and each text box
// state keeps one as the style of its next faces. Glyphs are fetched lazily when a setter changed
// what they depend on; the face holds its font, so its glyphs live as long as it does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <glm/mat4x4.hpp>

#include "Code/81.Components/Buffers/FaceColour.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CFaceBufferImpl;
class Font;
class NObj;
class NState_Abstract;
struct Glyph;

// The text style bits; only bold is drawn.
namespace FaceStyle {
constexpr int32_t Regular = 0;
constexpr int32_t Bold = 1;
}  // namespace FaceStyle

class CFaceBuffer {
public:
    // Largest character size and outline thickness, in pixels.
    static constexpr int32_t MaxCharacterSize = 2048;
    static constexpr float MaxOutlineThickness = 256.0f;

    CFaceBuffer();
    ~CFaceBuffer();
    CFaceBuffer(const CFaceBuffer&);
    CFaceBuffer& operator=(const CFaceBuffer&);

    // ---- Setters marked "dirty" change what the glyphs are fetched for, when the value changes.
    void setCharacter(wchar_t character);  // dirty
    wchar_t getCharacter() const { return _character; }
    void setFont(const std::shared_ptr<Font>& font);  // dirty
    const std::shared_ptr<Font>& getFont() const { return _font; }
    // Below 1 or above MaxCharacterSize: logs "invalid char size: {}", keeps the size and returns
    // false.
    bool setCharacterSize(int32_t size);  // dirty
    int32_t getCharacterSize() const { return _character_size; }
    void setTextStyle(int32_t style);  // dirty
    int32_t getStyle() const { return _text_style; }
    // Negative or not finite reads as 0; capped at MaxOutlineThickness.
    void setOutlineThickness(float thickness);  // dirty
    float getOutlineThickness() const { return _outline_thickness; }

    void setFillColor(const FaceColour& colour) { _fill_colour = colour; }
    const FaceColour& getFillColor() const { return _fill_colour; }
    void setOutlineColor(const FaceColour& colour);
    const FaceColour& getOutlineColor() const { return _outline_colour; }
    void setOutlineOffset(int32_t x, int32_t y) { _outline_offset = {x, y}; }
    CoreMath::Vector2i getOutlineOffset() const { return _outline_offset; }
    // The pen point on the baseline, from the text layout; not used for drawing.
    void setBasePos(float x, float y) { _base_pos = {x, y}; }
    CoreMath::Vector2f getBasePos() const { return _base_pos; }
    void setAutoIndentOffset(int32_t offset) { _auto_indent_offset = offset; }
    int32_t getAutoIndentOffset() const { return _auto_indent_offset; }

    // The glyphs must be fetched again before the next draw.
    bool isGeometryDirty() const { return _geometry_dirty; }

    // The font's glyph of the character at the size, bold for any non-zero style; the empty glyph
    // for character 0 and, after a failed check, without a font. For measuring.
    const Glyph& getGlyph() const;
    // Fetches the fill and outline glyphs when dirty.
    void ensureGeometryUpdate();
    // Null until fetched.
    const Glyph* getFillGlyph() const { return _fill_glyph; }
    const Glyph* getOutlineGlyph() const { return _outline_glyph; }

    // The passes, in the text box's state (the parent, which holds the mask and the draw method)
    // for the face object (its name labels the draw), with the face's transformation-projection
    // matrix and an alpha from 0 to 1. Tab, line feed and character 0 never draw.
    void Render(NState_Abstract& parent_state, NObj& face, const glm::mat4& matrix, float alpha);
    // Only with a thickness above 0, shifted by the outline offset.
    void RenderOutline(NState_Abstract& parent_state, NObj& face, const glm::mat4& matrix, float alpha);
    // The debug frame of the fill glyph's texture.
    void RenderGlyphBox(const glm::mat4& matrix);
    // The matrix of the unit square a pass would draw under the matrix Render or RenderOutline
    // takes; empty when the pass draws nothing.
    std::optional<glm::mat4> PassQuad(const glm::mat4& matrix, bool outline);

    // The glyph every character 0 shares: all zero, no texture.
    static const Glyph& EmptyGlyph();

private:
    void RenderActual(NState_Abstract& parent_state, NObj& face, const glm::mat4& matrix, float alpha, bool outline);
    bool IsDrawable() const;

    wchar_t _character = 0;
    CoreMath::Vector2f _base_pos;
    std::shared_ptr<Font> _font;
    int32_t _character_size = 0;
    int32_t _text_style = FaceStyle::Regular;
    FaceColour _fill_colour = FaceColour::Solid(CoreMath::Colour::White);
    CoreMath::Vector2i _outline_offset;
    FaceColour _outline_colour;
    float _outline_thickness = 0.0f;
    bool _geometry_dirty = false;
    int32_t _auto_indent_offset = 0;
    std::shared_ptr<CFaceBufferImpl> _fill_impl;
    std::shared_ptr<CFaceBufferImpl> _outline_impl;
    // Owned by the font's glyph cache, which _font keeps alive.
    const Glyph* _fill_glyph = nullptr;
    const Glyph* _outline_glyph = nullptr;
};

}  // namespace zav
