// Handlers of the text commands.
#include "Code/87.CmdHandlers/CmdHandlerText.h"

#include <algorithm>
#include <span>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/Text/Textbox/ParseTextStyleArg.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/ArgMistake.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

std::optional<CommandResult> FetchBoxFont(const std::wstring& fontToken)
{
    if (!CFontMgr::Exists()) {
        CHECK(CFontMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    return CFontMgr::GetInstance().CommandTriggerFetchResource_IfNeeded(EvalZavPath(L"Fonts/", fontToken),
                                                                       StreamLifetime::temporary);
}

namespace {

bool BoxOptionAt(const std::vector<std::wstring>& tokens, size_t index, const wchar_t* option)
{
    return CCommandHelper::tokenIsCmdOption(std::span<const std::wstring>(tokens), static_cast<int32_t>(index),
                                            option);
}

// Reads a camera word at index (the parser's auto_on_camera forces on_camera) and moves past it.
CameraRelationship BoxCameraAt(const std::vector<std::wstring>& tokens, size_t& index)
{
    const CRenderable::CameraWord word =
        CRenderable::ParseCameraRelationship(std::span<const std::wstring>(tokens), static_cast<int32_t>(index));
    if (word.consumed)
        ++index;
    return word.value;
}

// Text boxes and text objects start with the same look: a two-pixel outline, not offset, in the
// default gradient.
void BoxDefaultShadow(sTextbox& state) { state.SetTextShadow(1, 2.0f, 0, 0, FaceColour()); }

}  // namespace

CommandResult Execute_textbox(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {2, 3, 4}) ||
        !NHelper::checkArgsAreWholeNumbers(tokens, {5, 6, 8}))
        return CommandResult::error_invalid_input;
    const std::wstring& name = tokens[1];
    const CObjHelper::ObjSearchResult older =
        CObjHelper::getObjWithName_andOfType(name, {NType::textbox, NType::sysBacklogTextbox}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;

    const int32_t width = CmdHandlers::TokenToInt(tokens[5]);
    const int32_t height = CmdHandlers::TokenToInt(tokens[6]);
    if (width < 1 || height < 1) {
        ZAV_LOG_ERROR(L"textbox width and height need to be > 0. width: {}, height: {}", width, height);
        return CommandResult::error_invalid_input;
    }
    const std::wstring font = CVarParserMgr::EvaluateArgument(tokens[7]);
    if (const auto fetching = FetchBoxFont(font))
        return *fetching;

    auto box = std::make_shared<NTextbox>(NType::textbox, name, width, height);
    sTextbox& state = box->GetState();
    size_t at = 9;
    if (BoxOptionAt(tokens, at, L"ignoreOverflow")) {
        state.formatSettings.ignoreOverflow = true;
        ++at;
    }
    state.GetComponent<CRenderable>()._camera_relationship = BoxCameraAt(tokens, at);
    CTransform& transform = state.GetComponent<CTransform>();
    transform.SetBoundsCentered(static_cast<float>(width), static_cast<float>(height));
    transform.SetCreateOriginXY(static_cast<float>(CmdHandlers::TokenToDouble(tokens[2])),
                                static_cast<float>(CmdHandlers::TokenToDouble(tokens[3])));
    transform.SetR(static_cast<float>(CmdHandlers::TokenToDouble(tokens[4])));
    state.GetComponent<CColour>().SetAlpha(NHelper::checkStringEndsInZero(tokens[0]) ? 0.0f : 255.0f);

    if (!state.loadFontFromFile(font))
        return CommandResult::failure_no_error;
    state.getCurFaceInfo().setCharacterSize(CmdHandlers::TokenToInt(tokens[8]));
    BoxDefaultShadow(state);

    if (at < tokens.size() && NHelper::checkArgsAreQuotes(tokens, {static_cast<int>(at)})) {
        const TextArgInfo text = ParseTextStyleArg(info, tokens[at]);
        if (!box->SetText(text.text, false, info.is_skippable_line))
            return CommandResult::failure_error_handled;
        // The first text is not a line the reader reads, so the backlog does not record it.
        AppendLineToHostText(text.text, true);
    }
    return CmdHandlers::ReplaceAndAdd(older.foundEntity, box);
}

CommandResult Execute_text(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {2, 3, 4}) ||
        !NHelper::checkArgsAreWholeNumbers(tokens, {6}))
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(name, {NType::text}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;

    const int32_t fontSize = CmdHandlers::TokenToInt(tokens[6]);
    size_t at = 7;
    int32_t lineSize = fontSize;
    if (NHelper::checkArgsAreNumbers(tokens, {7})) {
        lineSize = CmdHandlers::TokenToInt(tokens[7]);
        at = 8;
    }
    if (lineSize < 1) {
        ZAV_LOG_ERROR(L"text line size needs to be > 0. line size: {}", lineSize);
        return CommandResult::failure_error_handled;
    }
    bool vertical = false;
    if (BoxOptionAt(tokens, at, L"vertical")) {
        vertical = true;
        ++at;
    } else if (BoxOptionAt(tokens, at, L"horizontal")) {
        ++at;
    }
    enum class Align { left, right, middle } align = Align::left;
    if (BoxOptionAt(tokens, at, L"left")) {
        ++at;
    } else if (BoxOptionAt(tokens, at, L"right")) {
        align = Align::right;
        ++at;
    } else if (BoxOptionAt(tokens, at, L"middle")) {
        align = Align::middle;
        ++at;
    }
    int32_t maxCount = -1;
    if (NHelper::checkArgsAreNumbers(tokens, {static_cast<int>(at)})) {
        maxCount = std::max(CmdHandlers::TokenToInt(tokens[at]), -1);
        ++at;
    }
    const CameraRelationship camera = BoxCameraAt(tokens, at);
    if (at >= tokens.size())
        return CommandResult::error_invalid_input;
    const std::wstring font = CVarParserMgr::EvaluateArgument(tokens[5]);
    if (const auto fetching = FetchBoxFont(font))
        return *fetching;

    std::wstring text;
    std::wstring quoted = tokens[at];
    const bool closed = NHelper::isQuotedText(quoted);
    // Only inBacklog may follow the text.
    const bool wordsAfter =
        at + 1 < tokens.size() && !(at + 2 == tokens.size() && BoxOptionAt(tokens, at + 1, L"inBacklog"));
    if (quoted.starts_with(L'"') && (wordsAfter || !closed)) {
        // An unclosed quote, or words after the closing one: the text runs as written to the line's end.
        // Checked once the font is there, so a line run again after the font's fetch says it once.
        std::wstring rest = quoted;
        for (size_t more = at + 1; more < tokens.size(); ++more)
            rest += L' ' + tokens[more];
        if (closed)
            ZAV_LOG_ERROR(L"words after the text's closing quote: {}", rest);
        else
            ZAV_LOG_ERROR(L"the text's quote is not closed: {}", rest);
        quoted = rest.size() > 1 && rest.ends_with(L'"') ? rest : rest + L'"';
    }
    if (NHelper::isQuotedText(quoted)) {
        text = ParseTextStyleArg(info, quoted).text;
        if (maxCount >= 0 && text.size() > static_cast<size_t>(maxCount))
            text.resize(static_cast<size_t>(maxCount));
    } else if (!BoxOptionAt(tokens, at, L"inBacklog")) {
        ArgMistake::NoteWarning(L"the text is not in double quotes, so the object shows none");
    }

    auto obj = std::make_shared<NTextbox>(NType::text, name, -1, -1);
    sTextbox& state = obj->GetState();
    if (!state.loadFontFromFile(font))
        return CommandResult::failure_no_error;
    if (const auto refused = CmdHandlers::CheckLayoutFont(state, vertical))
        return *refused;
    state.getCurFaceInfo().setCharacterSize(fontSize);
    state.getCurFaceInfo().setTextStyle(0);
    TextboxFormatSettings& settings = state.formatSettings;
    settings.textLineSize = lineSize;
    // Shown whole at once, whatever the reader's text speed.
    settings.textSpeed = 0;
    settings.textVertical = vertical;
    BoxDefaultShadow(state);
    state.GetComponent<CRenderable>()._camera_relationship = camera;
    state.GetComponent<CColour>().SetAlpha(NHelper::checkStringEndsInZero(tokens[0]) ? 0.0f : 255.0f);

    if (!obj->SetText(text, false, info.is_skippable_line))
        return CommandResult::failure_error_handled;
    // inBacklog may follow the text: a caption the reader should find again in the backlog.
    const std::shared_ptr<NBacklog>& backlog = CoreHelper::Entities().pBacklog;
    if (BoxOptionAt(tokens, at + 1, L"inBacklog") && backlog) {
        if (!backlog->pushNewLine(text, true))
            return CommandResult::failure_error_handled;
    } else {
        AppendLineToHostText(text, true);
    }

    sTextbox& shown = obj->GetState();
    const float width = shown.getTextTightBounds().width();
    const float height = shown.getTextTightBounds().height();
    obj->RefreshLayout();
    const auto x = static_cast<float>(CmdHandlers::TokenToDouble(tokens[2]));
    const auto y = static_cast<float>(CmdHandlers::TokenToDouble(tokens[3]));
    CTransform& transform = shown.GetComponent<CTransform>();
    transform.SetXY(x, y);
    transform.SetR(static_cast<float>(CmdHandlers::TokenToDouble(tokens[4])));
    if (align == Align::right)
        transform.SetXY(vertical ? x : x - width, vertical ? y - height : y);
    else if (align == Align::middle)
        transform.SetXY(x - width / 2.0f, y - height / 2.0f);
    shown.maxCharCount = maxCount;
    return CmdHandlers::ReplaceAndAdd(older.foundEntity, obj);
}

CommandResult Execute_useTextbox(const ParseInfo& info)
{
    const std::wstring name = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    if (name.empty()) {
        CLogMgr::Log(CLogMgr::error, L"[Execute_useTextbox] attempting to set empty name. invalid.");
        return CommandResult::failure_error_handled;
    }
    const CObjHelper::ObjSearchResult found = CObjHelper::getObjWithName_andOfType(
        name, {NType::textbox, NType::text, NType::sysBacklogTextbox}, true);
    if (!found.is_valid_search || !found.foundEntity) {
        ZAV_LOG_ERROR(L"[useTextbox] textbox: '{}' does not exist. ", name);
        return CommandResult::failure_error_handled;
    }
    ZAV_LOG(L"[ExecuteUseTextbox] assigning textbox:'{}'", name);
    CoreHelper::SysVars().curUseTextboxName.setCurVal(name);
    return CommandResult::success;
}

}  // namespace zav::NCommands

namespace zav::CmdHandlers {

namespace {

// The last token of a colour read at index: the "#" form is one token, the decimal form three, or
// four with its alpha.
int ColourTokensLastIndex(const NHelper::Args& tokens, int index, const NHelper::ColourArg& colour)
{
    if (colour.fromHex)
        return index;
    const bool alpha = index + 3 < static_cast<int>(tokens.size()) &&
                       NHelper::checkStringIsNumber(tokens[static_cast<size_t>(index) + 3]);
    return index + (alpha ? 3 : 2);
}

}  // namespace

std::optional<CommandResult> CheckLayoutFont(sTextbox& state, bool vertical)
{
    const std::shared_ptr<Font>& cur_font = state.getCurFaceInfo().getFont();
    if (!cur_font) {
        CHECK(cur_font);
        return CommandResult::failure_error_handled;
    }
    if (vertical && !cur_font->getFontSupportsVertical()) {
        ZAV_LOG_ERROR(L"current font:'{}' doesn't support vertical layouts", state.GetFontPath().GetFilepathFromTop());
        return CommandResult::failure_no_error;
    }
    return std::nullopt;
}

std::shared_ptr<NTextbox> BacklogTextbox()
{
    const std::shared_ptr<NBacklog>& backlog = CoreHelper::Entities().pBacklog;
    return backlog ? backlog->GetTargetTextbox() : nullptr;
}

std::optional<ColourTokensResult> ParseColourFromTokens(const ParseInfo& info)
{
    const NHelper::Args& t = info.tokens;
    const int n = static_cast<int>(t.size());
    ColourTokensResult result;
    int s = 1;
    if (n > 1 && !NHelper::checkStringIsNumber(t[1])) {
        result.uses_textbox_name = t[1].empty() || t[1].front() != L'#';
        s = result.uses_textbox_name ? 2 : 1;
    }
    if (n > 0 && CCommandMgr::Exists() && CCommandMgr::GetInstance().Commands().textShadow->tokenMatches(t[0]))
        s += 2;
    if (s >= n)
        return std::nullopt;

    const NHelper::ColourArg colour0 = NHelper::getColourFromArg(t, s);
    if (colour0.failed)
        return std::nullopt;
    result.info.colour0 = colour0.colour;
    result.info.colour0_stop = 1.0f;
    result.info.colour1 = CoreMath::Colour::White;
    result.last_idx_included = ColourTokensLastIndex(t, s, colour0);

    for (int p = result.last_idx_included + 1; p < n; ++p) {
        if (!NHelper::checkStringIsScaleToken(t[static_cast<size_t>(p)]))
            continue;
        result.info.colour0_stop =
            std::clamp(NHelper::getScaleFromScaleToken(t[static_cast<size_t>(p)]) / 100.0f, 0.0f, 1.0f);
        const NHelper::ColourArg colour1 = NHelper::getColourFromArg(t, p + 1);
        if (colour1.failed)
            return std::nullopt;
        result.info.colour1 = colour1.colour;
        result.last_idx_included = ColourTokensLastIndex(t, p + 1, colour1);
        break;
    }
    return result;
}

}  // namespace zav::CmdHandlers
