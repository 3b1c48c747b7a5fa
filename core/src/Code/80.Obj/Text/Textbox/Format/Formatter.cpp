#include "Code/80.Obj/Text/Textbox/Format/Formatter.h"

#include <algorithm>
#include <cmath>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/Format/FormatterVertical.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Font.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::Formatter {

namespace {

// What one pass carries from character to character.
struct LayoutPass {
    NTextbox& textbox;
    sTextbox& state;
    bool vertical = false;
    std::shared_ptr<Font> font;
    int32_t boxSize = 0;
    bool bold = false;
    float lineSize = 0.0f;
    CoreMath::Vector2f pen;
    wchar_t prevCh = 0;
    int32_t charsInLine = 0;
    bool skipSpaces = false;
    // The first index of the run of characters laid out as faces with no tag or escape between.
    int32_t runStart = 0;
};

void FormatterApplyIndentInForce(LayoutPass& pass, CFaceBuffer& face)
{
    pass.prevCh = 0;
    if (!pass.vertical)
        pass.pen.x() += static_cast<float>(pass.state.formatSettings.auto_indent_offset);
    face.setAutoIndentOffset(pass.state.formatSettings.auto_indent_offset);
}

bool FormatterApplyAutoIndent(LayoutPass& pass, const sTextbox::Line& line, wchar_t ch, const Glyph& glyph,
                              bool firstLine)
{
    TextboxFormatSettings& settings = pass.state.formatSettings;
    if (line.empty()) {
        if (settings.auto_indent_chars.count(ch)) {
            settings.auto_indent_offset = settings.auto_indent_offset_extra + glyph.textureRect.w;
            return true;
        }
        if (firstLine)
            settings.auto_indent_offset = 0;
        return false;
    }
    if (line.size() == 1 && settings.auto_indent_offset > 0) {
        // This character's quad starts the indent after the opening character's quad, unkerned.
        const Glyph& first = line.front()->GetFaceBuffer().getGlyph();
        pass.pen.x() = pass.pen.x() + first.bounds.x - first.advance - glyph.bounds.x +
                       static_cast<float>(settings.auto_indent_offset);
        pass.prevCh = 0;
    }
    return false;
}

void FormatterPlaceCharacter(LayoutPass& pass, NFace& face, wchar_t ch, const Glyph& glyph)
{
    CFaceBuffer& info = face.GetFaceBuffer();
    sTextbox::Lines& lines = pass.state.getNLines();
    if (lines.size() == 1) {
        if (!pass.vertical)
            FormatterApplyAutoIndent(pass, lines.back(), ch, glyph, true);
    } else if (lines.back().empty()) {
        if (!pass.vertical) {
            FormatterApplyIndentInForce(pass, info);
        } else {
            const sTextbox::Line& before = lines[lines.size() - 2];
            const bool afterEmpty =
                before.empty() || (before.size() == 1 && before.front()->GetFaceBuffer().getCharacter() == L'\n');
            if (!(afterEmpty && FormatterApplyAutoIndent(pass, lines.back(), ch, glyph, false)))
                FormatterApplyIndentInForce(pass, info);
        }
    }

    if (pass.prevCh != 0 && pass.prevCh != L'\n' && !lines.back().empty()) {
        const CoreMath::Vector2f kerning = pass.font->getKerning(static_cast<uint32_t>(pass.prevCh),
                                                                 static_cast<uint32_t>(ch),
                                                                 static_cast<uint32_t>(pass.boxSize));
        const CoreMath::Vector2i spacing = pass.state.formatSettings.extra_spacing;
        if (pass.vertical)
            pass.pen.y() += kerning.y() + static_cast<float>(spacing.y());
        else
            pass.pen.x() += kerning.x() + static_cast<float>(spacing.x());
    }

    // Consecutive dashes overlap so that they read as one line.
    if (pass.prevCh == ch && (ch == L'-' || ch == L'\u30FC')) {
        const float join = static_cast<float>(glyph.textureRect.w) - glyph.advance - 3.0f;
        (pass.vertical ? pass.pen.y() : pass.pen.x()) += join;
    }

    info.setCharacter(ch);
    info.setBasePos(pass.pen.x(), pass.pen.y());
    placeGlyphFace(face.GetTransform(), pass.vertical, pass.pen, ch, glyph);
}

void FormatterApplySkippableColour(const sTextbox& state, CFaceBuffer& face)
{
    const TextboxFormatSettings& settings = state.formatSettings;
    if (settings.cur_text_is_from_skippable_line && settings.colour_skippable &&
        face.getFillColor() == state.getCurFaceInfo().getFillColor())
        face.setFillColor(*settings.colour_skippable);
}

void FormatterStartLine(LayoutPass& pass)
{
    if (pass.vertical) {
        pass.pen.y() = 0.0f;
        pass.pen.x() -= pass.lineSize;
    } else {
        pass.pen.x() = 0.0f;
        pass.pen.y() += pass.lineSize;
    }
    pass.state.getNLines().emplace_back();
    pass.prevCh = 0;
    pass.charsInLine = 0;
}

// The text does not fit: the new, still empty line and its break go; the rest is kept or cut.
void FormatterCutOverflow(LayoutPass& pass, const std::wstring& text, int32_t index)
{
    if (!pass.state.getFormattedString().empty()) {
        pass.state.getNLines().pop_back();
        pass.state.PopFormattedChar();
    }
    trigger_textoverflow_logic(pass.textbox, pass.state, text, index);
}

bool FormatterRunPass(NTextbox& textbox, const std::wstring& text, bool clear, std::vector<RubyInfo>& rubyInfos,
                      bool vertical)
{
    sTextbox& state = textbox.GetState();
    const CFaceBuffer& current = state.getCurFaceInfo();
    if (!current.getFont())
        return false;
    if (clear) {
        state.ClearText();
        state.ruby.clear();
    }
    if (state.getNLines().empty())
        state.getNLines().emplace_back();

    LayoutPass pass{textbox, state, vertical, current.getFont(), 0, false, 0.0f, {}, 0, 0, false, 0};
    pass.vertical = vertical;
    pass.font = current.getFont();
    pass.boxSize = current.getCharacterSize();
    pass.bold = current.getStyle() != FaceStyle::Regular;
    pass.lineSize = static_cast<float>(state.getTextLineSize());
    const auto [lastFace, pen] = getNextPenPosition(textbox);
    pass.pen = pen;
    pass.prevCh = lastFace ? lastFace->GetFaceBuffer().getCharacter() : 0;
    const Glyph& space = pass.font->getGlyph(L' ', static_cast<uint32_t>(pass.boxSize), pass.bold, 0.0f);
    const float tabWidth = 4.0f * (vertical ? space.verticalAdvance : space.advance);
    const bool backlog = isBacklogTextbox(textbox);
    const TextboxFormatSettings& settings = state.formatSettings;

    StyleParseState parse;
    bool escapeNext = false;
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length; ++i) {
        const wchar_t written = text[static_cast<size_t>(i)];
        if (escapeNext) {
            escapeNext = false;
        } else {
            if (written == L'\\' && i + 1 < length &&
                (text[static_cast<size_t>(i) + 1] == L'<' || text[static_cast<size_t>(i) + 1] == L'>')) {
                escapeNext = true;
                pass.runStart = i + 1;
                continue;
            }
            const int tag = potential_style_parse(state, text, backlog, i, length, current, parse);
            if (tag == 2)
                return false;
            if (tag == 1) {
                pass.runStart = i + 1;
                continue;
            }
        }
        if (pass.skipSpaces) {
            if (NHelper::isSpaceNotNewline(written))
                continue;
            pass.skipSpaces = false;
        }

        auto face = std::make_shared<NFace>();
        CFaceBuffer& info = face->GetFaceBuffer();
        info = parse.tagStyle ? *parse.tagStyle : current;
        const wchar_t ch = vertical ? toVerticalForm(written) : written;
        const Glyph& glyph = pass.font->getGlyph(static_cast<uint32_t>(ch),
                                                 static_cast<uint32_t>(info.getCharacterSize()), pass.bold, 0.0f);

        // A full line breaks; in vertical text the bottom edge ends a column.
        const bool pastLineEnd = vertical ? (settings.height > 0 && pass.pen.y() > static_cast<float>(settings.height))
                                          : (settings.width > 0 && pass.pen.x() > static_cast<float>(settings.width));
        if (pastLineEnd) {
            const int32_t lookBack = std::min(pass.charsInLine, i - pass.runStart);
            const OverflowResult result =
                calculate_overflow_result(state, i, pass.charsInLine, lookBack, text, written, pass.prevCh);
            if (result.do_break) {
                FormatterStartLine(pass);
                state.AppendFormattedChar(L'\n');
                pass.skipSpaces = true;
                if (result.moved)
                    continue;
                if (NHelper::isSpaceNotNewline(written))
                    continue;
            }
        }

        // A new line that lies outside the box: the text does not fit.
        const bool outside = vertical ? (settings.width > 0 && static_cast<float>(settings.width) - pass.pen.x() >
                                                                   static_cast<float>(settings.width))
                                      : (!backlog && settings.height > 0 &&
                                         pass.pen.y() > static_cast<float>(settings.height));
        if (outside) {
            FormatterCutOverflow(pass, text, i);
            return true;
        }

        FormatterPlaceCharacter(pass, *face, ch, glyph);
        FormatterApplySkippableColour(state, info);
        state.AppendFace(face);
        pass.prevCh = ch;

        if (written == L'\t') {
            (vertical ? pass.pen.y() : pass.pen.x()) += tabWidth;
            ++pass.charsInLine;
        } else if (written == L'\n') {
            FormatterStartLine(pass);
        } else {
            (vertical ? pass.pen.y() : pass.pen.x()) += getGlyphAdvance(vertical, ch, glyph);
            ++pass.charsInLine;
        }
    }
    rubyInfos = std::move(parse.rubyInfos);
    return true;
}

}  // namespace

bool formatText(NTextbox& textbox, const std::wstring& text, bool clear)
{
    sTextbox& state = textbox.GetState();
    if (clear) {
        state.ClearText();
        state.ruby.clear();
    }
    std::vector<RubyInfo> rubyInfos;
    const bool done = state.formatSettings.textVertical ? formatVerticalLetterWrap(textbox, text, clear, rubyInfos)
                                                        : formatHorizontalLetterWrap(textbox, text, clear, rubyInfos);
    if (done) {
        textbox.CreateRubyTextboxes(rubyInfos);
        textbox.SetTextAlignment(textbox.GetState().formatSettings.textAlignment);
    }
    return done;
}

bool formatHorizontalLetterWrap(NTextbox& textbox, const std::wstring& text, bool clear,
                                std::vector<RubyInfo>& rubyInfos)
{
    return FormatterRunPass(textbox, text, clear, rubyInfos, false);
}

bool formatVerticalLetterWrap(NTextbox& textbox, const std::wstring& text, bool clear,
                              std::vector<RubyInfo>& rubyInfos)
{
    return FormatterRunPass(textbox, text, clear, rubyInfos, true);
}

std::pair<std::shared_ptr<NFace>, CoreMath::Vector2f> getNextPenPosition(NTextbox& textbox)
{
    sTextbox& state = textbox.GetState();
    const bool vertical = state.formatSettings.textVertical;
    const float lineSize = static_cast<float>(state.getTextLineSize());
    const float width = static_cast<float>(state.formatSettings.width);
    const sTextbox::Lines& lines = state.getNLines();
    CoreMath::Vector2f pen = vertical ? CoreMath::Vector2f(width - lineSize, 0.0f) : CoreMath::Vector2f(0.0f, lineSize);
    if (lines.empty())
        return {nullptr, pen};
    if (!lines.back().empty()) {
        const std::shared_ptr<NFace>& last = lines.back().back();
        const CFaceBuffer& info = last->GetFaceBuffer();
        const CoreMath::Vector2f base = info.getBasePos();
        const float advance = getGlyphAdvance(vertical, info.getCharacter(), info.getGlyph());
        if (vertical)
            pen = {width - lineSize * static_cast<float>(lines.size()), base.y() + advance};
        else
            pen = {base.x() + advance, base.y()};
        return {last, pen};
    }
    int32_t emptyLines = 0;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->empty()) {
            ++emptyLines;
            continue;
        }
        const CoreMath::Vector2f base = line->front()->GetFaceBuffer().getBasePos();
        const float down = static_cast<float>(emptyLines) * lineSize;
        pen = vertical ? CoreMath::Vector2f(base.x() - down, 0.0f) : CoreMath::Vector2f(0.0f, base.y() + down);
        break;
    }
    return {nullptr, pen};
}

float getGlyphAdvance(bool vertical, wchar_t ch, const Glyph& glyph)
{
    return (vertical && !isRotatedInVerticalText(ch)) ? glyph.verticalAdvance : glyph.advance;
}

void placeGlyphFace(CTransform& transform, bool vertical, const CoreMath::Vector2f& pen, wchar_t ch,
                    const Glyph& glyph)
{
    transform.SetBoundsCentered(static_cast<float>(glyph.textureRect.w), static_cast<float>(glyph.textureRect.h));
    if (!vertical) {
        transform.SetXY(std::floor(pen.x() + glyph.bounds.x), std::floor(pen.y() + glyph.bounds.y));
        return;
    }
    if (isRotatedInVerticalText(ch)) {
        transform.SetRotation(0.0f, 0.0f, 90.0f);
        transform.SetXY(std::floor(pen.x() + glyph.verticalBounds.x),
                        std::floor(pen.y() + glyph.bounds.x + 0.5f * glyph.bounds.w));
        return;
    }
    transform.SetRotation(0.0f, 0.0f, 0.0f);
    float y0 = glyph.verticalBounds.y;
    // A glyph taller than its advance is pulled up so that it does not run into the next one.
    const float d = glyph.verticalBounds.h - 2.0f * static_cast<float>(glyph.hasBitmap) + glyph.verticalBounds.y -
                    glyph.verticalAdvance;
    if (d > 0.0f && glyph.verticalBounds.y - d >= 0.0f)
        y0 = glyph.verticalBounds.y - d;
    transform.SetXY(std::floor(pen.x() + glyph.verticalBounds.x), std::floor(pen.y() + y0));
}

bool isBacklogTextbox(const NTextbox& textbox)
{
    Entities* entities = Entities::Current();
    if (!entities || !entities->pBacklog)
        return false;
    return entities->pBacklog->GetTargetTextbox().get() == &textbox;
}

}  // namespace zav::Formatter
