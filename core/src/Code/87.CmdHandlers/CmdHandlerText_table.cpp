// Handlers of the text table commands: lines kept in CSV files under "Scripts/", one column per
// language, shown through the body of the script's text lines.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerText.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// Loading and reading both build their path here, so the same argument leads both to the same
// table.
NFilepath TablePath(const std::wstring& token)
{
    return EvalZavPath(L"Scripts/", CVarParserMgr::EvaluateArgument(token));
}

// Lets a command end with a failure instead of asking for the instance of a manager that is not
// there. The CHECK is reached only in that case.
bool TableMgrReady()
{
    if (CCSVMgr::Exists())
        return true;
    CHECK(CCSVMgr::Exists());
    return false;
}

// Finds a row of a table, turns it into an ordinary text line and hands it to Handle_line. With a
// box named, the file is token 2 and the row number token 3; otherwise they are tokens 1 and 2.
CommandResult HandleTextTableLine(const ParseInfo& info, bool newText)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    // A file name holds a '.'; anything else names the box and the file follows.
    const bool boxNamed = !NHelper::isValidFilepathFormat(CVarParserMgr::EvaluateArgument(tokens[1]));
    const size_t fileIndex = boxNamed ? 2 : 1;
    if (fileIndex >= tokens.size())
        return CommandResult::error_invalid_input;
    if (!TableMgrReady())
        return CommandResult::failure_error_handled;
    CCSVMgr& tables = CCSVMgr::GetInstance();
    const NFilepath path = TablePath(tokens[fileIndex]);

    int32_t row = 0;
    std::optional<std::wstring> text;
    // The row number is optional. With one, that row is read; without one, the table's own
    // position decides, and only then is there a position to put back after an unsuccessful line.
    const bool fromNextRow = !NHelper::checkArgsAreNumbers(tokens, {static_cast<int>(fileIndex) + 1});
    if (fromNextRow) {
        if (auto next = tables.get_next_line(path)) {
            row = next->first;
            text = std::move(next->second);
        }
    } else {
        row = CmdHandlers::TokenToInt(tokens[fileIndex + 1]);
        text = tables.get_line(path, row, true);
    }
    if (!text)
        return CommandResult::failure_error_handled;

    // A copy, because the caller's line is const and must keep its own text. Only the text is
    // replaced, so the tokens are still those of the table command.
    ParseInfo line = info;
    // The row is given the opening mark of a script text line: a row Hello becomes "Hello for new
    // text and -"Hello for a continuation.
    line.line = (newText ? L"\"" : L"-\"") + *text;
    // Records which table and row the text came from. It lives in this call, so the pointer passed
    // on is good only until Handle_line returns.
    const TableTextInfo entry{path.GetFilepathFromTop(), row};
    const CommandResult result = Handle_line(boxNamed ? tokens[1] : std::wstring(), line, newText, &entry);
    // The row is read again by the rerun of this line or by the next table line.
    if (fromNextRow && result != CommandResult::success)
        tables.loadcsv(path, row);
    return result;
}

}  // namespace

// Token 2 is the row at which reading without a row number begins, the same use of loadcsv that
// puts a row back above. The number is checked before the file is fetched, so a bad line starts no
// loading.
CommandResult Execute_textTableLoad(const ParseInfo& info)
{
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {2}))
        return CommandResult::error_invalid_input;
    const NFilepath path = TablePath(info.tokens[1]);
    if (const auto fetching = CStreamLoadMgr::CommandTriggerFetchResource_IfNeeded(path))
        return *fetching;
    if (!TableMgrReady())
        return CommandResult::failure_error_handled;
    return CCSVMgr::GetInstance().loadcsv(path, CmdHandlers::TokenToInt(info.tokens[2]))
               ? CommandResult::success
               : CommandResult::failure_error_handled;
}

CommandResult Execute_textTableColumn(const ParseInfo& info)
{
    if (!TableMgrReady())
        return CommandResult::failure_error_handled;
    // The answer has three cases: 0 is a failure, 1 is a success that needs no box renewed, and
    // any other value means the shown boxes must read their text again.
    const int32_t selected = CCSVMgr::GetInstance().SetColumn(info.tokens[1]);
    if (selected == 0)
        return CommandResult::failure_error_handled;
    if (selected == 1)
        return CommandResult::success;
    // The backlog's text box kind is not in this list, so a change of column leaves it as it is.
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithNTypes({NType::text, NType::textbox})) {
        const std::shared_ptr<NTextbox> box = std::dynamic_pointer_cast<NTextbox>(obj);
        if (!box)
            continue;
        // Called for its effect alone: the reload then changes a new record. A reload that fails
        // ends the command, with the boxes before it already in the new column.
        box->GetState(NStateGetMethod::PUSH);
        if (!box->ReloadTableText())
            return CommandResult::failure_error_handled;
    }
    return CommandResult::success;
}

CommandResult Execute_textTableLine(const ParseInfo& info) { return HandleTextTableLine(info, true); }

CommandResult Execute_textTableLineCont(const ParseInfo& info) { return HandleTextTableLine(info, false); }

}  // namespace zav::NCommands
