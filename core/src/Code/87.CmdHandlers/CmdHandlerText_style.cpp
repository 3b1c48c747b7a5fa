// Handlers of the text style commands (font, size, line height, colour, boldness, shadow) and the
// choice of target boxes that every text box setting command shares. Without a box name a command
// styles the box in use for later text; with one it also restyles what the named boxes show.
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerText.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::CmdHandlers {

namespace {

// Built once, on the first call, and shared by both lookups below, so a box found by pattern and
// the box in use are drawn from the same three kinds.
const CObjHelper::NTypeSet& StyleTextboxKinds()
{
    static const CObjHelper::NTypeSet kinds{NType::text, NType::textbox, NType::sysBacklogTextbox};
    return kinds;
}

// Calls apply on each laid-out face and stops at the first refusal, which leaves the faces before
// it already changed. Null slots in a line are skipped, and a box that shows no text counts as a
// success.
bool StyleApplyToFaces(sTextbox& state, const std::function<bool(CFaceBuffer&)>& apply)
{
    for (const sTextbox::Line& line : state.getNLines())
        for (const std::shared_ptr<NFace>& face : line)
            if (face && !apply(face->GetFaceBuffer()))
                return false;
    return true;
}

}  // namespace

// The token is evaluated first and its result is used as a regular expression, so one name
// argument can select several boxes. An object of a fitting kind that is no NTextbox is dropped,
// and no match gives an empty list rather than an error.
TextboxList GetTextboxesWithName(const std::wstring& nameToken)
{
    TextboxList boxes;
    const std::wstring pattern = CVarParserMgr::EvaluateArgument(nameToken);
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithNameRegexAndNTypes(pattern, StyleTextboxKinds()))
        if (auto box = std::dynamic_pointer_cast<NTextbox>(obj))
            boxes.push_back(std::move(box));
    return boxes;
}

// With a name the list can hold any number of boxes, without one it holds at most the box in use.
// An empty list is a normal answer: the callers then loop over nothing and still report success,
// so a style command without a target is not an error.
TextboxList GetTargetTextboxes(const ParseInfo& info, bool named)
{
    if (named)
        return info.tokens.size() > 1 ? GetTextboxesWithName(info.tokens[1]) : TextboxList();
    const std::wstring inUse = CoreHelper::SysVars().curUseTextareaName();
    if (inUse.empty())
        return {};
    const CObjHelper::ObjSearchResult found = CObjHelper::getObjWithName_andOfType(inUse, StyleTextboxKinds(), true);
    if (!found.is_valid_search)
        return {};
    if (auto box = std::dynamic_pointer_cast<NTextbox>(found.foundEntity))
        return {std::move(box)};
    return {};
}

// Sets the box's own text again, so that it is laid out anew with the font, size or line height
// now in its state. Callers must therefore write the new setting before they call this. The ruby
// style string is used so that the ruby marks survive the round trip.
void ReformatTextboxText(NTextbox& box)
{
    const sTextbox& state = box.GetState();
    const std::wstring text = state.GetRubyStyleString();
    // Read before SetText, like the text itself, and handed back so that the renewed text keeps
    // its mark as coming from a skippable line.
    const bool skippable = state.formatSettings.cur_text_is_from_skippable_line;
    if (box.SetText(text, false, skippable) && box.getNType() == NType::text)
        box.RefreshLayout();
}

// Restyles the faces where they are and does not set the text again, unlike ReformatTextboxText.
// The work is done on a newly pushed state. On a refusal it logs and returns false, and whatever
// was restyled up to then stays so.
bool ApplyStyleFunctionToWholeString(NTextbox& box, const std::function<bool(CFaceBuffer&)>& apply)
{
    sTextbox& state = box.GetState(NStateGetMethod::PUSH);
    if (!StyleApplyToFaces(state, apply)) {
        ZAV_LOG_ERROR(L"could not apply style to textbox: '{}'", box.getName());
        return false;
    }
    for (const auto& [start, ruby] : state.ruby) {
        if (!ruby.ruby_textbox)
            continue;
        // Ruby text sits in a text box of its own with its own state, so the walk over the main
        // lines does not reach it and a record has to be pushed for it separately.
        if (!StyleApplyToFaces(ruby.ruby_textbox->GetState(NStateGetMethod::PUSH), apply)) {
            ZAV_LOG_ERROR(L"could not apply style to ruby of textbox: '{}'", box.getName());
            return false;
        }
    }
    return true;
}

}  // namespace zav::CmdHandlers

namespace zav::NCommands {

namespace {

using CmdHandlers::TextboxList;

// Named by three tokens: the value is then token 2, else token 1.
const std::wstring& StyleValueToken(const ParseInfo& info) { return info.tokens[info.tokens.size() == 3 ? 2 : 1]; }

// Shared body of the size and line height commands. Three tokens mean that a box is named:
// {textSize, box1, 30} reads 30 from token 2, {textSize, 30} reads it from token 1. The line must
// hold at least two tokens, because StyleValueToken indexes without asking. The setter is a plain
// function pointer, so the lambdas given here cannot capture.
CommandResult StyleSetNumber(const ParseInfo& info, void (*set)(sTextbox&, int32_t))
{
    const bool named = info.tokens.size() == 3;
    const std::wstring& value = StyleValueToken(info);
    if (!NHelper::checkStringIsNumber(value))
        return CommandResult::error_invalid_input;
    const int32_t number = CmdHandlers::TokenToInt(value);
    // The number goes into the pushed state first and the reformat follows, since the reformat
    // works from that state. Without a name the shown text is left alone and only later text takes
    // the value.
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        set(box->GetState(NStateGetMethod::PUSH), number);
        if (named)
            CmdHandlers::ReformatTextboxText(*box);
    }
    return CommandResult::success;
}

// The body of textBold: one style bit on or off.
CommandResult ExecuteTextStyle(const ParseInfo& info, int32_t bit)
{
    const bool named = info.tokens.size() == 3;
    const int flagIndex = named ? 2 : 1;
    if (!NHelper::checkArgsAreBool(info.tokens, {flagIndex}))
        return CommandResult::error_invalid_input;
    const bool on = NHelper::isTrueToken(info.tokens[static_cast<size_t>(flagIndex)]);
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        CFaceBuffer& style = box->GetState(NStateGetMethod::PUSH).getCurFaceInfo();
        // Only the asked bit changes in the box's style. With a style of 4 and a bit of 1, on
        // gives 4 | 1 = 5, and off then gives 5 & ~1 = 4.
        style.setTextStyle(on ? (style.getStyle() | bit) : (style.getStyle() & ~bit));
        if (!named)
            continue;
        // A copy for the lambda, taken because the next call pushes the state again. Each shown
        // face receives the box's whole style and not just the changed bit, so styles that
        // differed between faces become one.
        const int32_t bits = style.getStyle();
        if (!CmdHandlers::ApplyStyleFunctionToWholeString(*box, [bits](CFaceBuffer& face) {
                face.setTextStyle(bits);
                return true;
            }))
            return CommandResult::failure_error_handled;
    }
    return CommandResult::success;
}

}  // namespace

// The font is fetched before a box is touched, so a line that has to wait or fails on the font
// leaves every box as it was. A box that cannot load the font ends the command, and the boxes
// before it in the list keep the new one.
CommandResult Execute_textFont(const ParseInfo& info)
{
    const bool named = info.tokens.size() == 3;
    const std::wstring font = CVarParserMgr::EvaluateArgument(StyleValueToken(info));
    if (const auto fetching = FetchBoxFont(font))
        return *fetching;
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        if (!box->GetState(NStateGetMethod::PUSH).loadFontFromFile(font))
            return CommandResult::failure_error_handled;
        if (named)
            CmdHandlers::ReformatTextboxText(*box);
    }
    return CommandResult::success;
}

CommandResult Execute_textSize(const ParseInfo& info)
{
    return StyleSetNumber(info, [](sTextbox& state, int32_t size) { state.getCurFaceInfo().setCharacterSize(size); });
}

// The height belongs to the box's format settings and not to a face, so shown lines take it only
// through the reformat that StyleSetNumber does for a named box.
CommandResult Execute_textLineSize(const ParseInfo& info)
{
    return StyleSetNumber(info, [](sTextbox& state, int32_t height) { state.formatSettings.textLineSize = height; });
}

// A colour can take a varying number of tokens, so the colour parser and not the token count tells
// whether a box is named. The box's current face gets the colour for later text, and with a name
// the shown faces and ruby get it too.
CommandResult Execute_textColour(const ParseInfo& info)
{
    const auto colour = CmdHandlers::ParseColourFromTokens(info);
    if (!colour)
        return CommandResult::error_invalid_input;
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, colour->uses_textbox_name)) {
        box->GetState(NStateGetMethod::PUSH).getCurFaceInfo().setFillColor(colour->info);
        if (!colour->uses_textbox_name)
            continue;
        const FaceColour fill = colour->info;
        if (!CmdHandlers::ApplyStyleFunctionToWholeString(*box, [&fill](CFaceBuffer& face) {
                face.setFillColor(fill);
                return true;
            }))
            return CommandResult::failure_error_handled;
    }
    return CommandResult::success;
}

// Only stores the colour in the format settings. Unlike textColour it restyles no shown text, even
// when a box is named.
CommandResult Execute_textColourSkippable(const ParseInfo& info)
{
    const auto colour = CmdHandlers::ParseColourFromTokens(info);
    if (!colour)
        return CommandResult::error_invalid_input;
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, colour->uses_textbox_name))
        box->GetState(NStateGetMethod::PUSH).formatSettings.colour_skippable = colour->info;
    return CommandResult::success;
}

CommandResult Execute_textBold(const ParseInfo& info) { return ExecuteTextStyle(info, FaceStyle::Bold); }

// Italic, underline and strike-through are not drawn; the three answer "not implemented" alike.
CommandResult Execute_textItalic(const ParseInfo&) { return CommandResult::error_not_implemented; }
CommandResult Execute_textUnderline(const ParseInfo& info) { return Execute_textItalic(info); }
CommandResult Execute_textStrike(const ParseInfo& info) { return Execute_textItalic(info); }

// The optional parts make the token count useless for finding a name, so a token 1 that is no
// number is taken as the box. All values are read before the first box changes, so a bad line
// changes none.
CommandResult Execute_textShadow(const ParseInfo& info)
{
    const std::vector<std::wstring>& t = info.tokens;
    const bool named = !NHelper::checkStringIsNumber(t[1]);
    const size_t k = named ? 2 : 1;
    if (!NHelper::checkArgsAreWholeNumbers(t, {static_cast<int>(k)}))
        return CommandResult::error_invalid_input;
    const int32_t kind = CmdHandlers::TokenToInt(t[k]);

    int32_t thickness = 0;
    int32_t x = 0;
    int32_t y = 0;
    FaceColour colour;
    // Kind 0 reads nothing further: the line needs no colour, and thickness, offsets and colour go
    // to the boxes at their defaults.
    if (kind != 0) {
        if (NHelper::checkArgsAreNumbers(t, {static_cast<int>(k) + 1}))
            thickness = CmdHandlers::TokenToInt(t[k + 1]);
        const auto parsed = CmdHandlers::ParseColourFromTokens(info);
        if (!parsed)
            return CommandResult::error_invalid_input;
        colour = parsed->info;
        // The offsets are counted from the last colour token, whatever length the colour has. If
        // that token is 4, x is token 5 and y is token 6, and one that is missing or no number
        // stays 0.
        const int e = parsed->last_idx_included;
        if (NHelper::checkArgsAreNumbers(t, {e + 1}))
            x = CmdHandlers::TokenToInt(t[static_cast<size_t>(e) + 1]);
        if (NHelper::checkArgsAreNumbers(t, {e + 2}))
            y = CmdHandlers::TokenToInt(t[static_cast<size_t>(e) + 2]);
    }

    // Looked up once and used by both loops, so the boxes that get the setting are the very ones
    // whose text is restyled.
    const TextboxList boxes = CmdHandlers::GetTargetTextboxes(info, named);
    for (const std::shared_ptr<NTextbox>& box : boxes)
        box->GetState(NStateGetMethod::PUSH).SetTextShadow(kind, static_cast<float>(thickness), x, y, colour);
    if (!named)
        return CommandResult::success;
    for (const std::shared_ptr<NTextbox>& box : boxes) {
        // SetTextShadow has by now turned the kind into outline values on the box's face, and
        // these are what the shown faces copy. The style is held by value because the call below
        // pushes the state again.
        const CFaceBuffer style = box->GetState().getCurFaceInfo();
        if (!CmdHandlers::ApplyStyleFunctionToWholeString(*box, [&style](CFaceBuffer& face) {
                face.setOutlineThickness(style.getOutlineThickness());
                const CoreMath::Vector2i offset = style.getOutlineOffset();
                face.setOutlineOffset(offset.x(), offset.y());
                face.setOutlineColor(style.getOutlineColor());
                return true;
            }))
            return CommandResult::failure_error_handled;
    }
    return CommandResult::success;
}

}  // namespace zav::NCommands
