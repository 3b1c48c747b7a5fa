#include <algorithm>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/Format/Formatter.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::Formatter {

namespace {

bool OverflowInSet(const std::unordered_set<wchar_t>& set, wchar_t ch) { return set.count(ch) != 0; }

}  // namespace

OverflowResult calculate_overflow_result(sTextbox& state, int32_t& index, int32_t charsInLine,
                                         int32_t lookBackLimit, const std::wstring& text, wchar_t ch,
                                         wchar_t prevCh)
{
    const TextboxFormatSettings& settings = state.formatSettings;
    // Only characters this pass laid out as faces, with no tag or escape between, can move: the
    // faces before them belong to an earlier text or do not match the characters counted.
    const int32_t reach = std::clamp(std::min(lookBackLimit, charsInLine), 0, std::max(index, 0));
    if (settings.wordWrap) {
        int32_t n = 0;
        while (n < reach && !NHelper::isSpaceNotNewline(text[static_cast<size_t>(index - n - 1)]))
            ++n;
        const std::wstring& formatted = state.getFormattedString();
        const size_t lineStart = formatted.rfind(L'\n');
        const std::wstring line = lineStart == std::wstring::npos ? formatted : formatted.substr(lineStart + 1);
        if (line.size() <= static_cast<size_t>(n)) {
            ZAV_LOG_ERROR(L"word wrap set, but word: '{}' equal or longer than current line", line);
        } else {
            if (n == 0)
                return {true, false};
            index = std::max(index - n - 1, -1);
            for (int32_t k = 0; k < n; ++k)
                state.PopLastChar();
            return {true, true};
        }
    }
    if (OverflowInSet(settings.disallow_start_chars, ch))
        return {false, false};
    if (OverflowInSet(settings.disallow_end_chars, prevCh)) {
        // prevCh moves down with ch only when this pass laid it out directly before ch, and not
        // when it is alone on its line: it would meet the edge on every new line.
        if (reach < 2)
            return {true, false};
        state.PopLastChar();
        index = std::max(index, 1) - 2;
        return {true, true};
    }
    if (OverflowInSet(settings.disallow_end_chars, ch)) {
        index = std::max(index, 0) - 1;
        return {true, true};
    }
    return {true, false};
}

void trigger_textoverflow_logic(NTextbox& textbox, sTextbox& state, const std::wstring& text, int32_t index)
{
    SysVars* sys = CoreHelper::SysVars_Exists() ? &CoreHelper::SysVars() : nullptr;
    // A page that took no character would hand the same text to every next page: it is cut instead.
    if (sys && sys->textOverflowAutoWait.getCurVal() && !state.getString().empty()) {
        state.formatSettings.text_overflow_next = text.substr(static_cast<size_t>(std::max(index, 0)));
        return;
    }
    if (state.formatSettings.ignoreOverflow)
        return;
    if (sys && textbox.getName() == sys->curUseTextboxName.getCurVal() && CParserMgr::Exists()) {
        Parser* parser = CParserMgr::GetInstance().TopMostParser();
        if (parser && parser->getParserState() == ParserState::WAIT_TEXTINPUT)
            return;
    }
    ZAV_LOG_ERROR(L"textbox: '{}' text overflows boundaries. cutting.", textbox.getName());
}

}  // namespace zav::Formatter
