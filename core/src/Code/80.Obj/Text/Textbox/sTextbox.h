// The state record of a text box: its text, the laid-out glyph faces line by line, ruby records,
// wait icons, the current face style, the fonts it loaded and the layout settings.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Buffers/FaceBuffer.h"
#include "Code/90.Utility/Colour.h"
#include "Code/90.Utility/Rect.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class Font;
class NFace;
class NFilepath;
class NSprite;
class NTextbox;

// A reading written over a base word of the text.
struct RubyInfo {
    struct Offset {
        int32_t distance = 0;
        int32_t start = 0;
    };
    std::wstring word;
    std::wstring ruby;
    // First and last index of the base word in the text, both inclusive; -1 until known.
    CoreMath::Vector2i position{-1, -1};
    std::optional<Offset> absolute_offset;
    std::wstring custom_font;
    std::shared_ptr<NTextbox> ruby_textbox;
};

// A waiting-for-input icon: 0 after the last glyph, 1 at an absolute position.
struct IconInfo {
    int32_t position_type = 0;
    CoreMath::Vector2f offset;
    std::shared_ptr<NSprite> icon;
};

// A text-table line shown on the current page.
struct TableTextInfo {
    std::wstring filepath_from_zav_top;
    int32_t row_number = 0;
};

struct TextboxFormatSettings {
    // 0 or less: unbounded.
    int32_t width = 0;
    int32_t height = 0;
    // 0 left (top), 1 centre (middle), 2 right (bottom).
    int32_t textAlignment = 0;
    // TextDrawMethod: 0 through one whole-text texture, other values glyph by glyph.
    int32_t text_draw_method = 0;
    std::optional<CoreMath::Colour> draw_single_texture_clear_colour;
    // Milliseconds per character.
    std::optional<int32_t> textSpeed;
    int32_t textFlowStrength = 8;
    bool repeat_display = false;
    bool text_speed_follow_auto = false;
    bool ignoreOverflow = false;
    bool wordWrap = false;
    bool textVertical = false;
    std::optional<int32_t> textLineSize;
    // 1 draws the shadows of all glyphs before the glyphs.
    int32_t textShadow = 1;
    std::unordered_set<wchar_t> auto_indent_chars;
    int32_t auto_indent_offset = 0;
    int32_t auto_indent_offset_extra = 0;
    std::unordered_set<wchar_t> disallow_start_chars;
    std::unordered_set<wchar_t> disallow_end_chars;
    CoreMath::Vector2i extra_spacing;
    // 255: no fade of read text.
    int32_t read_transition_dest_alpha = 255;
    int32_t read_transition_ms = 0;
    std::vector<TableTextInfo> table_text_infos;
    std::wstring text_overflow_next;
    bool cur_text_is_from_skippable_line = false;
    std::optional<FaceColour> colour_skippable;
    bool wait_called_for_text = true;
};

class sTextbox : public NState_Abstract {
public:
    using Line = std::vector<std::shared_ptr<NFace>>;
    using Lines = std::vector<Line>;

    sTextbox();
    sTextbox(const sTextbox&);
    sTextbox& operator=(const sTextbox&);
    ~sTextbox() override;

    // Loads a font (under "Fonts/") and makes it the face style's font.
    bool loadFontFromFile(const std::wstring& path);
    // The font a box would load for the path; null, without a message, when there is none.
    static std::shared_ptr<Font> FindFont(const std::wstring& path);
    // The font a box falls back to when its own is gone: the first font file by name in the game's
    // "Fonts/" folder, as a path for loadFontFromFile; empty when the folder holds none.
    static std::wstring DefaultFontPath();
    void SetTextShadow(int32_t mode, float thickness, int32_t offsetX, int32_t offsetY, const FaceColour& colour);
    // Frozen at the first query unless set: 1.5 times the character size.
    int32_t getTextLineSize();
    // Milliseconds per character; 0 shows the whole text at once.
    int32_t GetTextSpeed() const;
    bool SetWaitIcon(int32_t index, int32_t positionType, const std::wstring& image, float offsetX, float offsetY);
    // The text with its ruby records written back as tags.
    std::wstring GetRubyStyleString() const;

    void PopLastChar();
    const std::shared_ptr<NFace>& AppendFace(const std::shared_ptr<NFace>& face);
    void AppendFormattedChar(wchar_t ch);
    // The last character of the formatted text only (an automatic break).
    void PopFormattedChar();
    void ClearText();
    void SetSize(int32_t width, int32_t height);
    NFilepath GetFontPath() const;

    const std::wstring& getString() const { return text; }
    const std::wstring& getFormattedString() const { return formattedText; }
    Lines& getNLines() { return nLines; }
    const Lines& getNLines() const { return nLines; }
    CFaceBuffer& getCurFaceInfo() { return curFaceInfo; }
    const CFaceBuffer& getCurFaceInfo() const { return curFaceInfo; }
    const CoreMath::Rect<float>& getTextTightBounds() const { return textTightBounds; }

    bool drawEnabled = true;
    // Keyed by the index of the base word's first character.
    std::map<int32_t, RubyInfo> ruby;
    std::vector<IconInfo> waitIcons;
    std::vector<std::shared_ptr<Font>> fonts;
    TextboxFormatSettings formatSettings;
    // A text object's text was cut to this many characters when it was made; -1 for no limit. Not saved.
    int32_t maxCharCount = -1;

private:
    std::wstring text;
    std::wstring formattedText;
    Lines nLines;
    CoreMath::Rect<float> textTightBounds;
    CFaceBuffer curFaceInfo;
};

}  // namespace zav
