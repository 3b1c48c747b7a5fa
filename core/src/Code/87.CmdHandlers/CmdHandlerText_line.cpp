// Handlers of the text lines ('"' a new text, '-"' its continuation) and of the settings that decide
// how text lines wait and break.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/Text/Textbox/ParseTextStyleArg.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlerText.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Utf8.h"

namespace zav::NCommands {

namespace {

// The line's own parser, else the one parsing now (scenario lines carry no parser id); null with
// the refusal when no script is reading a line.
Parser* LineTextParser(const ParseInfo& info, CommandResult& refusal)
{
    if (const std::shared_ptr<Parser> source = CmdHandlers::SourceParser(info))
        return source.get();
    // Reached only when the line has no source parser. If the lookup below yields null instead,
    // refusal keeps the value the caller gave it, which is why Handle_line starts it as a failure.
    if (const auto refused = CmdHandlers::RequireScriptLine()) {
        refusal = *refused;
        return nullptr;
    }
    return CParserMgr::GetInstance().GetParserWithUniqueIdOrCur(info.source_parser_unique_id);
}

// Does nothing without a game state manager. The flag is left true for a blank line, which puts
// nothing in the backlog itself; Handle_line passes false, having marked its own line beforehand.
void LineAddRollbackCheckpoint(bool markNextBacklogLine = true)
{
    if (CGameStateMgr::Exists())
        CGameStateMgr::GetInstance().add_rollback_checkpoint(markNextBacklogLine);
}

// The text line about to enter the backlog gets the rollback point taken after it.
void LineMarkRollbackPoint()
{
    if (!CGameStateMgr::Exists() || !CoreHelper::CoreVars().gameplaymode)
        return;
    // Has to run before pushNewLine, since the jump target is meant for the next entry inserted.
    if (const std::shared_ptr<NBacklog>& backlog = CoreHelper::Entities().pBacklog)
        backlog->SetJumpToInsert(CGameStateMgr::GetInstance().rollback_checkpoint_name().GetFilepathFromTop());
}

// The setting holds a single mode, so at most one kind of occasion adds rollback points at a time.
bool LineRollbackOn(SysVars& sys, RollbackPointAutoAdd when) { return sys.rollbackPointAutoAddMethod.getCurVal() == when; }

// A blank text line: with the automatic wait on blank lines, the first of a run of them waits.
void LineBlankWait(SysVars& sys, Parser& parser)
{
    if (sys.textAutoWaitMethod.getCurVal() != TextAutoWaitMethod::on_text_newline)
        return;
    const int32_t line = parser.readlineno;
    if (line >= parser.last_line_tried_blank_autowait.getCurVal() + 2) {
        parser.setParserState(ParserState::PARSE_FIN);
        if (LineRollbackOn(sys, RollbackPointAutoAdd::on_line_end))
            LineAddRollbackCheckpoint();
    }
    // Recorded even when this line did not wait, so that each further blank line is measured
    // against its direct predecessor.
    parser.last_line_tried_blank_autowait.setCurVal(line);
}

// Takes the name from the command table so that the log shows the token registered there, with the
// literal as fallback when the manager or the command is absent.
std::wstring LineExplicitClearName()
{
    if (CCommandMgr::Exists())
        if (const auto& command = CCommandMgr::GetInstance().Commands().textExplicitClear)
            return command->getCommandToken();
    return L"textExplicitClear";
}

}  // namespace

// Does nothing unless app_type is 4. A new text is set off by an empty line: "ab" is appended as
// "\n\nab" when new and as "\nab" when it continues.
void AppendLineToHostText(const std::wstring& text, bool newText)
{
    if (CoreHelper::CoreVars().app_type.load() != 4)
        return;
    std::wstring& transcript = CoreHelper::App().HostTranscript();
    if (newText)
        transcript += L'\n';
    transcript += L'\n';
    transcript += text;
}

// Takes one text line from script to screen: finds parser and box, strips the prefix, swaps in any
// leftover overflow text, pushes to the box, then records the result in the backlog or host
// transcript. An empty targetName means the current screenspace object; tableEntry is null for an
// ordinary scenario line.
CommandResult Handle_line(const std::wstring& targetName, const ParseInfo& info, bool newText,
                          const TableTextInfo* tableEntry)
{
    CommandResult refusal = CommandResult::failure_error_handled;
    Parser* parser = LineTextParser(info, refusal);
    if (!parser)
        return refusal;
    SysVars& sys = CoreHelper::SysVars();

    std::shared_ptr<NObj> found;
    if (targetName.empty()) {
        found = sys.GetCurrentScreenspaceObj();
    } else {
        const CObjHelper::ObjSearchResult search =
            CObjHelper::getObjWithName_andOfType(targetName, {NType::textbox, NType::text}, true);
        if (search.is_valid_search)
            found = search.foundEntity;
    }
    // One cast serves both lookups: it gives null when nothing was found and also when the object
    // found is no text box.
    const std::shared_ptr<NTextbox> box = std::dynamic_pointer_cast<NTextbox>(found);
    if (!box) {
        ZAV_LOG_ERROR(L"no textbox exists with name: '{}'. cannot display line (curUseTextbox: '{}')", targetName,
                      sys.curUseTextareaName());
        return CommandResult::failure_error_handled;
    }
    sTextbox& state = box->GetState(NStateGetMethod::PUSH);
    const std::wstring boxName = box->getName();

    if (!newText) {
        if (box->getNType() == NType::text) {
            ZAV_LOG_ERROR(L"'text' objs cannot continue text. name: '{}'", boxName);
            return CommandResult::failure_error_handled;
        }
        // A box showing table entries can be continued only by another entry. A new text is let
        // through, since it replaces the entries.
        if (!state.formatSettings.table_text_infos.empty() && !tableEntry) {
            ZAV_LOG_ERROR(L"cannot continue a regular scenario line from a textbox using a text table line. name: '{}'",
                          boxName);
            return CommandResult::failure_error_handled;
        }
    }

    // Cuts off the prefix, one character for '"' and two for '-"'. The size test matters because
    // substr throws when the start lies past the end of a shorter line.
    const size_t cut = newText ? 1 : 2;
    std::wstring text = info.line.size() > cut ? info.line.substr(cut) : std::wstring();

    // Table lines skip this block, so an empty table text is still pushed and never counts as a
    // blank line.
    if (!tableEntry) {
        parser->parsing_scenario.setCurVal(true);
        if (NHelper::trim(text).empty()) {
            LineBlankWait(sys, *parser);
            return CommandResult::success;
        }
    }

    if (!text.empty() && text.front() == L'.') {
        // Each leading dot becomes a line break: "..ab" turns into two breaks and "ab". For a text
        // of dots only, find_first_not_of returns npos and the whole length is used.
        const size_t dots = text.find_first_not_of(L'.');
        const size_t count = dots == std::wstring::npos ? text.size() : dots;
        text = std::wstring(count, L'\n') + text.substr(count);
    }

    bool countsAsNew = newText;
    std::wstring& overflowRest = state.formatSettings.text_overflow_next;
    // Text left over from an earlier push takes the place of the line's own text. This is how a
    // line rerun because of overflow shows its remainder: the same line arrives again, but the
    // rest is pushed, as a fresh page.
    if (!overflowRest.empty()) {
        text = std::move(overflowRest);
        // A moved-from string has an unspecified value, so it is emptied explicitly; otherwise the
        // overflow test further down could see stale text.
        overflowRest.clear();
        countsAsNew = true;
    } else if (!newText && sys.textAutoNewline.getCurVal()) {
        text.insert(0, 1, L'\n');
    }

    const TextArgInfo prepared = ParseTextStyleArg(info, text);

    // Copied before the push, because the text the push added is worked out below by comparing
    // against it.
    const std::wstring previous = state.getString();
    // A continuation into an empty box is handled as a new text, for the backlog and the table
    // entries too.
    const bool clear = previous.empty() || countsAsNew;
    if (!box->PushText(prepared.text, clear, true, info.is_skippable_line))
        return CommandResult::failure_error_handled;
    // The push may have taken a new record; everything below reads the current one.
    sTextbox& shown = box->GetState();

    std::vector<TableTextInfo>& tableInfos = shown.formatSettings.table_text_infos;
    // Keeps the list in step with the shown text: a clearing entry starts it afresh, a continuing
    // one is appended, and an ordinary line empties it. The continuation check above depends on
    // this.
    if (tableEntry) {
        if (clear)
            tableInfos.clear();
        tableInfos.push_back(*tableEntry);
    } else {
        tableInfos.clear();
    }

    // The line's rollback point is taken once the line is in the backlog, so rolling back to it gives
    // the backlog as the reader saw it; the line is marked with the point beforehand.
    const bool waits = prepared.force_wait ||
                       (!prepared.no_auto_wait && sys.textAutoWaitMethod.getCurVal() == TextAutoWaitMethod::on_text_wait);
    // The two halves test different modes of one setting, so only one can hold. A continuation
    // that does not wait gets no point in either mode.
    const bool rollbackPoint = (countsAsNew && LineRollbackOn(sys, RollbackPointAutoAdd::on_blank_line)) ||
                               (waits && LineRollbackOn(sys, RollbackPointAutoAdd::on_line_end));
    if (rollbackPoint)
        LineMarkRollbackPoint();

    // Receives only the text of this push, not all that the box shows.
    CoreHelper::App().setClipboardText(Utf8::Encode(prepared.text));

    if (waits)
        parser->setParserState(ParserState::PARSE_FIN);

    // The added part is taken from the box rather than from prepared.text, so the backlog records
    // what the box holds. If it held "ab" and now holds "abcd", "cd" is passed on.
    const std::wstring& after = shown.getString();
    std::wstring backlogText;
    if (clear) {
        backlogText = after;
    } else if (NHelper::strContainsStrAtStart(after, previous)) {
        backlogText = after.substr(previous.size());
    } else {
        CHECK_FAILED("NHelper::strContainsStrAtStart(newText, prevText)",
                     fmt::format(L"newText: '{}' prevText: '{}'", after, previous));
        return CommandResult::failure_error_handled;
    }

    if (const std::shared_ptr<NBacklog>& backlog = CoreHelper::Entities().pBacklog) {
        if (!backlog->pushNewLine(backlogText, clear))
            return CommandResult::failure_error_handled;
    } else {
        AppendLineToHostText(backlogText, clear);
    }
    if (rollbackPoint)
        LineAddRollbackCheckpoint(false);

    // Asking for a rerun brings the same line back next frame, where the overflow branch above
    // picks up the rest. This repeats until nothing is left over.
    if (sys.textOverflowAutoWait.getCurVal() && !shown.formatSettings.text_overflow_next.empty()) {
        parser->setParserState(ParserState::PARSE_FIN);
        return CommandResult::rerun_next_frame;
    }
    return CommandResult::success;
}

// Refused while explicit clearing is on, as a new text would clear the box by itself.
// Execute_lineCont has no such check.
CommandResult Execute_line(const ParseInfo& info)
{
    if (CoreHelper::SysVars().textExplicitClear.getCurVal()) {
        ZAV_LOG_ERROR(L"{} true. cannot execute.", LineExplicitClearName());
        return CommandResult::error_invalid_input;
    }
    return Handle_line(L"", info, true, nullptr);
}

CommandResult Execute_lineCont(const ParseInfo& info) { return Handle_line(L"", info, false, nullptr); }

// Handle_line reads this switch after the push, to decide whether leftover text makes the line
// wait and run again.
CommandResult Execute_textOverflowAutoWait(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::textOverflowAutoWait);
}

// Handle_line reads this switch only for continuations, and not when leftover overflow text is
// shown instead.
CommandResult Execute_textAutoNewline(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::textAutoNewline);
}

// There is no check against the known modes. 257 is kept as 1, and a byte that matches no mode
// fails the comparisons in Handle_line and LineBlankWait, so neither waits on its account.
CommandResult Execute_textAutoWait(const ParseInfo& info)
{
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    // The low byte, as the saved setting holds it.
    const auto method = static_cast<uint8_t>(CmdHandlers::TokenToInt(info.tokens[1]));
    CoreHelper::SysVars().textAutoWaitMethod.setCurVal(static_cast<TextAutoWaitMethod>(method));
    return CommandResult::success;
}

}  // namespace zav::NCommands
