// The text layout: turns a text into glyph faces arranged in the lines of a text box's state,
// horizontally or in columns, with inline style tags, alignment, word wrap and overflow. Free
// functions over a text box; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Code/80.Obj/Text/Textbox/sTextbox.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CTransform;
class NTextbox;
struct Glyph;

namespace Formatter {

struct OverflowResult {
    bool do_break = false;
    // The index was moved back: the layout goes on after the new index.
    bool moved = false;
};

// The working state of the inline style tags during one pass.
struct StyleParseState {
    bool inOpenTag = false;
    bool inCloseTag = false;
    std::wstring tagText;
    std::optional<CFaceBuffer> tagStyle;
    std::vector<RubyInfo> rubyInfos;
};

// Appends the text (after clearing the box when asked); false without a font or for a malformed tag.
bool formatText(NTextbox& textbox, const std::wstring& text, bool clear);
bool formatHorizontalLetterWrap(NTextbox& textbox, const std::wstring& text, bool clear,
                                std::vector<RubyInfo>& rubyInfos);
bool formatVerticalLetterWrap(NTextbox& textbox, const std::wstring& text, bool clear,
                              std::vector<RubyInfo>& rubyInfos);

// The last face (or none) and the pen where the next glyph of the box goes.
std::pair<std::shared_ptr<NFace>, CoreMath::Vector2f> getNextPenPosition(NTextbox& textbox);
float getGlyphAdvance(bool vertical, wchar_t ch, const Glyph& glyph);
void placeGlyphFace(CTransform& transform, bool vertical, const CoreMath::Vector2f& pen, wchar_t ch,
                    const Glyph& glyph);
// The box is the one the backlog shows its lines in.
bool isBacklogTextbox(const NTextbox& textbox);

// Re-places every face from its base position and shifts each line for the alignment.
void applyLineOffsets(NTextbox& textbox, int32_t alignment);
CoreMath::Vector2f get_line_offset(NTextbox& textbox, int32_t alignment, const sTextbox::Line& line);

// 0: an ordinary character; 1: part of a tag; 2: a malformed tag (logged).
int potential_style_parse(sTextbox& state, const std::wstring& text, bool skip, int32_t i, int32_t length,
                          const CFaceBuffer& currentStyle, StyleParseState& parse);
bool apply_style_string(const std::wstring& tagText, CFaceBuffer& tagStyle, std::vector<RubyInfo>& rubyInfos);

// lookBackLimit: how many characters before index this pass laid out as faces without a tag or an
// escape in between; the breaks never reach further back.
OverflowResult calculate_overflow_result(sTextbox& state, int32_t& index, int32_t charsInLine,
                                         int32_t lookBackLimit, const std::wstring& text, wchar_t ch,
                                         wchar_t prevCh);
void trigger_textoverflow_logic(NTextbox& textbox, sTextbox& state, const std::wstring& text, int32_t index);

}  // namespace Formatter
}  // namespace zav
