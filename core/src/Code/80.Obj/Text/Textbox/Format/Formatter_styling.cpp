#include <map>

#include "Code/80.Obj/Text/Textbox/Format/Formatter.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerText.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::Formatter {

namespace {

struct StyleItem {
    std::wstring name;
    std::vector<std::wstring> tokens;
    std::wstring raw;
};

int StyleBadFormat(const std::wstring& text)
{
    ZAV_LOG_ERROR(L"bad format text: '{}'", text);
    return 2;
}

// Closes the ruby the tag opened over the characters laid out since; false for one that never started.
bool StyleCloseRuby(const sTextbox& state, std::vector<RubyInfo>& rubyInfos)
{
    if (rubyInfos.empty() || rubyInfos.back().position.y() != -1)
        return true;
    RubyInfo& ruby = rubyInfos.back();
    if (ruby.position.x() == -1) {
        CHECK_FAILED("out_rubyinfo.back().position.start() != -1");
        return false;
    }
    const int32_t end = static_cast<int32_t>(state.getString().size()) - 1;
    ruby.position.y() = end;
    if (end >= ruby.position.x())
        ruby.word = state.getString().substr(static_cast<size_t>(ruby.position.x()),
                                             static_cast<size_t>(end - ruby.position.x() + 1));
    return true;
}

bool StyleMatches(const std::shared_ptr<NCommand>& command, const std::vector<std::wstring>& tokens)
{
    return command && command->checkCommandMatch(tokens);
}

int32_t StyleTokenInt(const std::vector<std::wstring>& tokens, size_t index)
{
    if (index >= tokens.size() || !NHelper::checkStringIsNumber(tokens[index]))
        return 0;
    return CmdHandlers::TokenToInt(tokens[index]);
}

// The font of a textFont item's path token, fetched through the font cache; logged when missing.
std::shared_ptr<Font> StyleFetchFont(const std::wstring& token, NFilepath& path)
{
    path = EvalZavPath(L"Fonts/", NHelper::RemoveQuotes(CVarParserMgr::EvaluateBrackets_IfExists(token)));
    std::shared_ptr<Font> font;
    if (CFontMgr::Exists())
        font = CFontMgr::GetInstance().GetResource(path, StreamLifetime::temporary);
    if (!font)
        ZAV_LOG_ERROR(L"failed to load font:'{}'", path.GetFilepathFromTop());
    return font;
}

RubyInfo& StyleTagRuby(std::vector<RubyInfo>& rubyInfos, bool& created)
{
    if (!created) {
        rubyInfos.emplace_back();
        created = true;
    }
    return rubyInfos.back();
}

// Splits "item | item" into items; empty when the list is malformed.
std::optional<std::vector<StyleItem>> StyleSplitItems(const std::wstring& tagText)
{
    std::vector<StyleItem> items;
    std::map<std::wstring, bool> filed;
    std::vector<std::wstring> tokens{std::wstring()};
    std::wstring raw;
    const auto store = [&]() -> bool {
        if (!tokens.empty() && tokens.back().empty())
            tokens.pop_back();
        if (tokens.size() < 2)
            return false;
        if (filed.emplace(tokens.front(), true).second)
            items.push_back({tokens.front(), tokens, raw});
        return true;
    };
    for (size_t c = 0; c < tagText.size(); ++c) {
        const wchar_t ch = tagText[c];
        if (tokens.size() >= 2)
            raw += ch;
        if (ch == L'|') {
            const bool afterSpace = c > 0 && NHelper::isSpaceNotNewline(tagText[c - 1]);
            if (c == 0 || !afterSpace || !store())
                return std::nullopt;
            tokens.clear();
            raw.clear();
        } else if (NHelper::isSpaceNotNewline(ch)) {
            if (!tokens.empty() && tokens.back().empty())
                continue;
            tokens.emplace_back();
        } else {
            if (tokens.empty())
                return std::nullopt;
            tokens.back() += ch;
        }
    }
    if (!store())
        return std::nullopt;
    return items;
}

}  // namespace

int potential_style_parse(sTextbox& state, const std::wstring& text, bool skip, int32_t i, int32_t length,
                          const CFaceBuffer& currentStyle, StyleParseState& parse)
{
    if (skip)
        return 0;
    const size_t at = static_cast<size_t>(i);
    if (i >= 1 && text[at - 1] == L'\\')
        return 0;
    const wchar_t ch = text[at];
    if (ch == L'>') {
        if (i > 1 && text[at - 1] == L'/') {
            if (!parse.inOpenTag && !parse.inCloseTag)
                return StyleBadFormat(text);
            parse.tagStyle.reset();
            parse.tagText.clear();
            parse.inOpenTag = false;
            parse.inCloseTag = false;
            return StyleCloseRuby(state, parse.rubyInfos) ? 1 : 2;
        }
        if (parse.inOpenTag && parse.tagStyle) {
            parse.inOpenTag = false;
            if (!apply_style_string(parse.tagText, *parse.tagStyle, parse.rubyInfos))
                return StyleBadFormat(text);
            if (!parse.rubyInfos.empty() && parse.rubyInfos.back().position.x() == -1)
                parse.rubyInfos.back().position.x() = static_cast<int32_t>(state.getString().size());
            parse.tagText.clear();
            return 1;
        }
        return StyleBadFormat(text);
    }
    if (ch == L'<') {
        if (i + 1 < length && text[at + 1] != L'/') {
            if (parse.inOpenTag || parse.tagStyle)
                return StyleBadFormat(text);
            parse.inOpenTag = true;
            parse.inCloseTag = false;
            parse.tagStyle = currentStyle;
            return 1;
        }
        if (parse.inCloseTag)
            return StyleBadFormat(text);
        parse.inOpenTag = false;
        parse.inCloseTag = true;
        return 1;
    }
    if (parse.inOpenTag) {
        if (ch == L'/' && i + 1 < length && text[at + 1] == L'>')
            return 1;
        parse.tagText += ch;
    }
    return (parse.inOpenTag || parse.inCloseTag) ? 1 : 0;
}

bool apply_style_string(const std::wstring& tagText, CFaceBuffer& tagStyle, std::vector<RubyInfo>& rubyInfos)
{
    if (tagText.empty())
        return true;
    const std::optional<std::vector<StyleItem>> items = StyleSplitItems(tagText);
    if (!items)
        return false;
    bool createdRuby = false;
    // Without the registry no item matches a command word.
    static const std::shared_ptr<NCommand> kNoCommand;
    const bool registry = CCommandMgr::Exists();
    const auto command = [registry](std::shared_ptr<NCommand> const CommandList::*member) -> const std::shared_ptr<NCommand>& {
        return registry ? CCommandMgr::GetInstance().Commands().*member : kNoCommand;
    };
    for (const StyleItem& item : *items) {
        const std::vector<std::wstring>& t = item.tokens;
        if (StyleMatches(command(&CommandList::textSize), t)) {
            if (!NHelper::checkStringIsNumber(t[1]))
                return false;
            // An out-of-range size is refused and logged there; the tag goes on with the old size.
            tagStyle.setCharacterSize(CmdHandlers::TokenToInt(t[1]));
        } else if (StyleMatches(command(&CommandList::textColour), t)) {
            const NHelper::ColourArg colour = NHelper::getColourFromArg(t, 1);
            if (colour.failed)
                return false;
            tagStyle.setFillColor(FaceColour(colour.colour, 1.0f, CoreMath::Colour::White));
        } else if (StyleMatches(command(&CommandList::textShadow), t)) {
            if (!NHelper::checkStringIsNumber(t[1]))
                return false;
            if (CmdHandlers::TokenToInt(t[1]) == 0) {
                tagStyle.setOutlineThickness(0.0f);
                continue;
            }
            const int32_t thickness = StyleTokenInt(t, 2);
            const std::optional<CmdHandlers::ColourTokensResult> colour =
                CmdHandlers::ParseColourFromTokens(ParseInfo::CreateFromLine(NHelper::joinWithSpaces(t)));
            if (!colour)
                return false;
            const size_t k = static_cast<size_t>(colour->last_idx_included);
            tagStyle.setOutlineThickness(static_cast<float>(thickness));
            tagStyle.setOutlineOffset(StyleTokenInt(t, k + 1), StyleTokenInt(t, k + 2));
            tagStyle.setOutlineColor(colour->info);
        } else if (StyleMatches(command(&CommandList::textFont), t)) {
            NFilepath path;
            std::shared_ptr<Font> font = StyleFetchFont(t[1], path);
            if (!font)
                return false;
            tagStyle.setFont(font);
        } else if (item.name == L"ruby") {
            const std::wstring reading = NHelper::trim(item.raw);
            if (reading.empty())
                continue;
            StyleTagRuby(rubyInfos, createdRuby).ruby = reading;
        } else if (item.name == L"rubyAt") {
            if (!NHelper::checkStringIsNumber(t[1]))
                return false;
            RubyInfo::Offset offset{CmdHandlers::TokenToInt(t[1]), StyleTokenInt(t, 2)};
            StyleTagRuby(rubyInfos, createdRuby).absolute_offset = offset;
        } else if (item.name == L"rubyFont") {
            std::vector<std::wstring> asFont = t;
            asFont[0] = L"textFont";
            if (!StyleMatches(command(&CommandList::textFont), asFont))
                continue;
            NFilepath path;
            if (!StyleFetchFont(t[1], path))
                return false;
            StyleTagRuby(rubyInfos, createdRuby).custom_font = path.GetFilepathFromTop();
        }
    }
    return true;
}

}  // namespace zav::Formatter
