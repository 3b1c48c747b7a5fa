/*
 * Holds the state of a text box and the operations that keep its parts in step. Text enters face
 * by face through AppendFace, which extends the plain string, the formatted string, the lines and
 * the tight bounds together; ClearText empties them together. The formatted string may also hold
 * line breaks that the plain one lacks. Fonts must be loaded into the current face before a line
 * size is derived from it.
 */
#include "Code/80.Obj/Text/Textbox/sTextbox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/PlayState.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/Format/FormatterVertical.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Fs.h"

namespace zav {

namespace {

// A speed variable in milliseconds per character; anything but a finite number (or none) gives the
// fallback, since a corrupt player copy would otherwise fail the read for every text.
int32_t TextboxSpeedVar(const wchar_t* name, int32_t fallback)
{
    if (!CoreHelper::SysVars_Exists())
        return fallback;
    const auto& vars = CoreHelper::SysVars().user_vars.getCurVal().el;
    const auto found = vars.find(name);
    if (found == vars.end() || !found->second.value || !found->second.value->IsNumber())
        return fallback;
    const double ms = found->second.GetNumber();
    if (!std::isfinite(ms))
        return fallback;
    // Clamped before the cast, because converting a double outside the integer range is undefined:
    // 1e12 becomes 2147483647.
    return static_cast<int32_t>(std::clamp(ms, -2147483648.0, 2147483647.0));
}

CoreMath::Rect<float> TextboxRectUnion(const CoreMath::Rect<float>& a, const CoreMath::Rect<float>& b)
{
    // Works on corners, since sizes cannot be compared directly. {0, 0, 10, 10} and {8, -2, 6, 10}
    // span 0 to 14 and -2 to 10, which gives {0, -2, 14, 12}.
    const float left = std::min(a.x, b.x);
    const float top = std::min(a.y, b.y);
    const float right = std::max(a.x + a.w, b.x + b.w);
    const float bottom = std::max(a.y + a.h, b.y + b.h);
    return {left, top, right - left, bottom - top};
}

}  // namespace

sTextbox::sTextbox()
{
    AddComponent<CRenderable>();
    AddComponent<CPlayable>(PlayState::playing);
    AddComponent<CTweenCtrl>();
    AddComponent<CTransform>();
    AddComponent<CColour>();
    AddComponent<CMask>();
    if (CoreHelper::SysVars_Exists())
        formatSettings.text_draw_method = CoreHelper::SysVars().textDrawMethod.getCurVal();
}

// A copy shares its faces, icons and fonts with the source, because the lists hold shared
// pointers.
sTextbox::sTextbox(const sTextbox&) = default;
sTextbox& sTextbox::operator=(const sTextbox&) = default;
sTextbox::~sTextbox() = default;

std::shared_ptr<Font> sTextbox::FindFont(const std::wstring& path)
{
    if (!CFontMgr::Exists())
        return nullptr;
    return CFontMgr::GetInstance().GetResource(EvalZavPath(L"Fonts/", NHelper::RemoveQuotes(path)),
                                               StreamLifetime::temporary);
}

std::wstring sTextbox::DefaultFontPath()
{
    if (!CStreamLoadMgr::Exists())
        return {};
    std::vector<std::string> names;
    Fs::List(NHelper::ws2s(CStreamLoadMgr::GetInstance().GetDataDirectory()), "Fonts", [&names](const Fs::Entry& entry) {
        std::string lower = entry.relative;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The lower-case copy serves the extension test alone; the name keeps its case.
        // "Fonts/Sub/a.ttf" becomes "Sub/a.ttf", and a name without a slash stays whole, since
        // npos + 1 is 0.
        if (entry.kind == Fs::EntryKind::file && (lower.ends_with(".ttf") || lower.ends_with(".otf")))
            names.push_back(entry.relative.substr(entry.relative.find('/') + 1));
        return true;
    });
    if (names.empty())
        return {};
    // Taking the smallest name makes the choice independent of the order in which the directory is
    // listed. The comparison is by bytes, so "B.ttf" comes before "a.ttf".
    return NHelper::s2ws(*std::min_element(names.begin(), names.end()));
}

bool sTextbox::loadFontFromFile(const std::wstring& path)
{
    std::shared_ptr<Font> font = FindFont(path);
    if (!font) {
        ZAV_LOG_ERROR(L"failed to load font: '{}'", path);
        return false;
    }
    // Added after the earlier fonts, not in place of them. On failure neither the list nor the
    // current face is touched.
    fonts.push_back(font);
    curFaceInfo.setFont(font);
    return true;
}

void sTextbox::SetTextShadow(int32_t mode, float thickness, int32_t offsetX, int32_t offsetY,
                             const FaceColour& colour)
{
    formatSettings.textShadow = mode;
    curFaceInfo.setOutlineThickness(thickness);
    curFaceInfo.setOutlineOffset(offsetX, offsetY);
    curFaceInfo.setOutlineColor(colour);
}

int32_t sTextbox::getTextLineSize()
{
    // The derived size is stored on the first call, so a later change of the character size has no
    // effect on it.
    if (formatSettings.textLineSize)
        return *formatSettings.textLineSize;
    if (!curFaceInfo.getFont())
        CHECK_FAILED("font");
    formatSettings.textLineSize = static_cast<int32_t>(static_cast<double>(curFaceInfo.getCharacterSize()) * 1.5);
    return *formatSettings.textLineSize;
}

int32_t sTextbox::GetTextSpeed() const
{
    int32_t speed = 0;
    // The box's own speed wins, then the auto speed if auto reading is on or the box follows it,
    // then the player's text speed.
    if (formatSettings.textSpeed) {
        speed = *formatSettings.textSpeed;
    } else {
        const bool autoMode = CoreHelper::SysVars_Exists() &&
                              CoreHelper::SysVars().sysTextReadMethod == TextReadMethod::read_continue;
        if (autoMode || formatSettings.text_speed_follow_auto)
            speed = TextboxSpeedVar(L"vn_sysAutoSpeed", 50);
        else
            speed = TextboxSpeedVar(L"vn_sysTextSpeed", 30);
    }
    // A negative speed from either source becomes 0.
    return std::max(speed, 0);
}

bool sTextbox::SetWaitIcon(int32_t index, int32_t positionType, const std::wstring& image, float offsetX,
                           float offsetY)
{
    // A negative index would grow the list without bound through the conversion to a size.
    if (image.empty() || index < 0)
        return false;
    // Index 2 on an empty list makes three slots. They stay even if the sprite below cannot be
    // made.
    if (waitIcons.size() <= static_cast<size_t>(index))
        waitIcons.resize(static_cast<size_t>(index) + 1);
    std::shared_ptr<NSprite> sprite = NSprite::Create(NType::cg, L"textWaitIcon", image);
    if (!sprite)
        return false;
    // The slot is filled only after the sprite exists, so a failed image leaves the earlier icon
    // in place.
    IconInfo& entry = waitIcons[static_cast<size_t>(index)];
    entry.position_type = positionType;
    entry.offset = {offsetX, offsetY};
    entry.icon = std::move(sprite);
    return true;
}

std::wstring sTextbox::GetRubyStyleString() const
{
    std::wstring result;
    for (size_t i = 0; i < text.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        // For "abc" with ruby "x" at position (0, 1) the result is "<ruby x>ab</>c": the key opens
        // the tag before the character, and y, the last index covered, closes it after.
        if (const auto found = ruby.find(index); found != ruby.end()) {
            result += L"<";
            if (found->second.absolute_offset)
                result += fmt::format(L"rubyAt {} {} | ", found->second.absolute_offset->distance,
                                      found->second.absolute_offset->start);
            result += fmt::format(L"ruby {}", found->second.ruby);
            result += L">";
        }
        result += text[i];
        for (const auto& [start, info] : ruby) {
            if (info.position.y() == index) {
                result += L"</>";
                break;
            }
        }
    }
    return result;
}

void sTextbox::PopLastChar()
{
    // Both strings lose one character, so this suits a last character that came from a face; a
    // bare formatted break is taken off by PopFormattedChar.
    if (!text.empty()) {
        text.pop_back();
        if (!formattedText.empty())
            formattedText.pop_back();
    }
    // Empty lines at the end are dropped first, so that the face removed is the last one that
    // exists.
    while (!nLines.empty() && nLines.back().empty())
        nLines.pop_back();
    if (!nLines.empty())
        nLines.back().pop_back();
}

const std::shared_ptr<NFace>& sTextbox::AppendFace(const std::shared_ptr<NFace>& face)
{
    if (!face)
        return face;
    CFaceBuffer& info = face->GetFaceBuffer();
    const wchar_t ch = info.getCharacter();
    // Line breaks and tabs take up a place in the strings and lines but do not widen the bounds.
    if (ch != L'\n' && ch != L'\t') {
        const Glyph& glyph = info.getGlyph();
        const CoreMath::Rect<float>& local = formatSettings.textVertical ? glyph.verticalBounds : glyph.bounds;
        const CoreMath::Vector2f base = info.getBasePos();
        const CoreMath::Rect<float> box(base.x() + local.x, base.y() + local.y, local.w, local.h);
        const bool textObject = GetOwnerObj() && GetOwnerObj()->getNType() == NType::text;
        // In a text object the first glyph replaces the old bounds; otherwise the bounds grow from
        // the rectangle already there.
        textTightBounds = (textObject && text.empty()) ? box : TextboxRectUnion(textTightBounds, box);
    }
    // The strings keep the ordinary character, while the face keeps its vertical form.
    const wchar_t written = Formatter::fromVerticalForm(ch);
    text += written;
    formattedText += written;
    if (nLines.empty())
        nLines.emplace_back();
    nLines.back().push_back(face);
    return face;
}

// The plain text is left alone, so the ruby positions, which index into it, do not shift.
void sTextbox::AppendFormattedChar(wchar_t ch) { formattedText += ch; }

void sTextbox::PopFormattedChar()
{
    if (!formattedText.empty())
        formattedText.pop_back();
}

void sTextbox::ClearText()
{
    // Ruby entries and wait icons are kept; a caller that wants them gone must clear them itself.
    text.clear();
    formattedText.clear();
    nLines.clear();
    textTightBounds = {};
}

void sTextbox::SetSize(int32_t width, int32_t height)
{
    formatSettings.width = width;
    formatSettings.height = height;
}

NFilepath sTextbox::GetFontPath() const
{
    const std::shared_ptr<Font>& font = curFaceInfo.getFont();
    // A face without a font, or a font without a stream, gives an undefined path, which
    // CreateFromData takes as "no font".
    if (!font || !font->GetStream())
        return NFilepath();
    return font->GetStream()->GetFilepath();
}

}  // namespace zav
