/*
 * Moves a parser to a line, a bookmark or another script, and rebuilds the scenario flag and
 * comment state that reading from the top would have left there. Line and bookmark jumps walk the
 * lines through JumpScan and only then write the position and both states. A script change loads
 * and searches the new text first and puts the old lines back when the bookmark is absent.
 * PushScriptVarValues reads its names from _curline, so it has to follow a successful bookmark
 * jump; a line jump leaves _curline empty.
 */
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/LogMgr/LogClockPassed.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Utf8.h"

namespace zav {

namespace {

// Replays what the line runner would have made of the scenario flag and the comment state while
// walking the lines from the top, so a jump lands in the state a reader of every line would be in.
struct JumpScan {
    bool scenario = false;
    // success_no_action while a "/*" block is open.
    CommandResult comment = CommandResult::success;

    // One line; true when it is the bookmark named `bookmark` (an empty name matches nothing).
    bool Step(const std::wstring& line, const std::wstring& bookmark)
    {
        const std::wstring trimmed = NHelper::trim(line);
        if (comment == CommandResult::success_no_action) {
            // Inside a block a line is tested for nothing but the block's end, and the closing
            // line is used up by that, so a bookmark in either place is not found.
            if (ParseHandler::EndsCommentBlock(trimmed))
                comment = CommandResult::success;
            return false;
        }
        std::vector<std::wstring> tokens = ParseHandler::Line2ZavTokens(trimmed);
        // A leading '~' ends the text before the line is matched, so a bookmark written with it is
        // found even right after scenario text. The sign is cut off because the command match and
        // the name compare need the bare word.
        if (!tokens.empty() && !tokens.front().empty() && tokens.front().front() == L'~') {
            scenario = false;
            tokens.front().erase(0, 1);
        }
        // Without the registry no line is a command.
        if (!CCommandMgr::Exists())
            return false;
        CommandList& commands = CCommandMgr::GetInstance().Commands();
        if (commands.line->checkCommandMatch(tokens) || commands.lineCont->checkCommandMatch(tokens)) {
            scenario = true;
            return false;
        }
        // Comes before the comment test, so a comment start inside scenario text opens no block
        // and a bookmark word there is plain text.
        if (scenario)
            return false;
        if (commands.commentStart->checkCommandMatch(tokens))
            comment = CommandResult::success_no_action;
        // Token 0 is the command word and token 1 the bookmark's name; further tokens are the
        // variable names PushScriptVarValues creates and play no part in the match.
        return !bookmark.empty() && tokens.size() >= 2 && commands.bookmark->checkCommandMatch(tokens)
               && tokens[1] == bookmark;
    }
};

JumpScan StartScan(Parser& parser)
{
    return JumpScan{parser.parsing_scenario.getDefaultVal(), parser._previous_command_result.getDefaultVal()};
}

// The line number of the first bookmark of that name, with the scan's state at it.
std::optional<std::pair<int32_t, JumpScan>> FindBookmark(const std::vector<std::wstring>& lines, JumpScan scan,
                                                         const std::wstring& bookmark)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (scan.Step(lines[i], bookmark))
            return std::make_pair(static_cast<int32_t>(i + 1), scan);
    }
    return std::nullopt;
}

// The first bookmark of a name wins; a second one of that name is named with both lines.
void WarnOfSecondBookmark(const std::vector<std::wstring>& lines, int32_t first, JumpScan scan,
                          const std::wstring& bookmark)
{
    for (size_t i = static_cast<size_t>(first); i < lines.size(); ++i) {
        if (scan.Step(lines[i], bookmark)) {
            CLogMgr::Log(CLogMgr::warning,
                         fmt::format(L"{}bookmark '{}' is defined twice, on lines {} and {}; jumps go to line {}",
                                     CLogMgr::ScriptLinePlace(), bookmark, first, i + 1, first));
            return;
        }
    }
}

void LogMissingBookmark(const std::wstring& bookmark)
{
    ZAV_LOG_ERROR(L"[warp_to_bookmark] bookmark: '{}' does not exist. The jump is not made; the script reads on.",
                  bookmark);
}

}  // namespace

bool Parser::jump_to_line(int32_t n)
{
    const int32_t target = n < 1 ? 0 : n;
    _eof_flag = false;
    _curline.clear();

    JumpScan scan = StartScan(*this);
    const auto lineCount = static_cast<int32_t>(_lines.size());
    int32_t walked = 0;
    while (walked < target && walked < lineCount) {
        // Only the scan's state matters here, so the name is empty and the result is dropped.
        scan.Step(_lines[static_cast<size_t>(walked)], {});
        ++walked;
    }
    // One position past the last line is accepted: with 10 lines, target 11 walks 10 lines and
    // passes, after which isEOF is true. Target 12 fails and keeps readlineno and both states,
    // though _curline and the end flag are cleared by then.
    if (n >= 1 && walked != target && lineCount != target - 1) {
        ZAV_LOG_ERROR(L"could not jump to line: '{}'. is eof.", target);
        return false;
    }
    readlineno = target;
    parsing_scenario.setCurVal(scan.scenario);
    _previous_command_result.setCurVal(scan.comment);
    return true;
}

bool Parser::warp_to_bookmark(const std::wstring& bookmark)
{
    if (bookmark.empty()) {
        ReportFailedCheck("!bookmark.empty()", __FILE__, __LINE__, "warp_to_bookmark", {});
        return false;
    }
    const LogClockPassed clock(fmt::format(L"Parser::warp_to_bookmark: {}", bookmark), 0.1f);

    const int32_t from = readlineno;
    _eof_flag = false;
    _curline.clear();

    const auto found = FindBookmark(_lines, StartScan(*this), bookmark);
    if (!found) {
        LogMissingBookmark(bookmark);
        return false;
    }
    const auto& [line, scan] = *found;
    // The insert succeeds only for a name not yet in the set, so repeated jumps to one bookmark,
    // as in a loop, neither search the rest of the script again nor repeat the warning.
    if (_bookmarks_checked.insert(bookmark).second)
        WarnOfSecondBookmark(_lines, line, scan, bookmark);
    int32_t mainLine = -1;
    if (CParserMgr::Exists()) {
        if (const std::shared_ptr<Parser> mainParser = CParserMgr::GetInstance().GetParserAtIndex_Optional(0))
            mainLine = mainParser->readlineno;
    }
    ZAV_LOG(L"\n[warp_to_bookmark] jumping from line:{} to found bookmark: '{}' (line:{})(main:{})", from, bookmark,
            line, mainLine);
    // PushScriptVarValues takes the variable names from this line, so it must be the whole
    // bookmark line.
    _curline = NHelper::trim(_lines[static_cast<size_t>(line - 1)]);
    readlineno = line;
    parsing_scenario.setCurVal(scan.scenario);
    _previous_command_result.setCurVal(scan.comment);
    return true;
}

bool Parser::TextHoldsBookmark(const std::wstring& content, const std::wstring& bookmark)
{
    // A fresh script starts outside text and comments, as StartScan does for a new parser.
    return FindBookmark(SplitLines(content), JumpScan{}, bookmark).has_value();
}

bool Parser::PushScriptVarValues(const std::vector<std::wstring>& values)
{
    if (CoreHelper::CoreVars().app_type.load() != 1)
        ZAV_LOG(L"PushScriptVarValues: {}", NHelper::joinWithSpaces(values));
    // Without values the names on the bookmark line are neither checked nor created.
    if (values.empty())
        return true;

    std::wstring line = NHelper::trim(_curline);
    // JumpScan accepts a bookmark behind a '~', so the sign has to go here as well before the
    // command match.
    if (!line.empty() && line.front() == L'~')
        line.erase(0, 1);
    const std::vector<std::wstring> tokens = ParseHandler::Line2ZavTokens(line);
    if (!CCommandMgr::Exists() || !CCommandMgr::GetInstance().Commands().bookmark->checkCommandMatch(tokens)) {
        ReportFailedCheck("zav::CCommandMgr::GetInstance().Commands().bookmark->checkCommandMatch(bookmark_tokens)",
                          __FILE__, __LINE__, "PushScriptVarValues", {});
        return false;
    }

    Vars& vars = _script_vars.getCurValMod();
    const SysVars::UserVars* sysVars =
        CoreHelper::SysVars_Exists() ? &CoreHelper::SysVars().user_vars.getCurVal() : nullptr;
    Calc::VarParser* varParser = CVarParserMgr::Exists() ? CVarParserMgr::GetInstance().GetVarParser() : nullptr;

    // Names and values pair up by position. For the tokens word, shop, a, b and the single value
    // 3, a gets the parsed 3 and b is created without a value; values beyond the last name are
    // ignored. Written as k + 2 < size because size - 2 would wrap around for a short line.
    for (size_t k = 0; k + 2 < tokens.size(); ++k) {
        const std::wstring& name = tokens[k + 2];
        if (!VNVar::IsValidVarName(name)) {
            ZAV_LOG_ERROR(L"'{}' is not a valid variable name", name);
            return false;
        }
        // Also catches a name that stands twice on the bookmark line, since the first one is
        // already in vars. Variables made before the failing name stay.
        if (vars.count(name) != 0) {
            ZAV_LOG_ERROR(L"script var: '{}' already exists! cannot overwrite. likely due to jump with var + same "
                          L"name script var.",
                          name);
            return false;
        }
        if (sysVars) {
            if (const auto found = sysVars->el.find(name); found != sysVars->el.end()) {
                ZAV_LOG_ERROR(L"script var: '{}' already exists as type: {}. cannot overwrite. ", name,
                              found->second.GetVNVarRangeString());
                return false;
            }
        }
        VNVar var;
        // The expression parser is needed only for a name that has a value. When Parse returns
        // nothing the variable is still created, just without that value.
        if (k < values.size()) {
            if (!varParser) {
                ReportFailedCheck("CVarParserMgr::Exists()", __FILE__, __LINE__, "PushScriptVarValues", {});
                return false;
            }
            if (std::shared_ptr<Calc::Token> value = varParser->Parse(values[k], true))
                var.value = std::move(value);
        }
        var.range = VNVarRange::TEMP_LOCAL;
        vars.insert_or_assign(name, std::move(var));
    }
    return true;
}

bool Parser::warp_to_script(const NFilepath& filepath, const std::wstring& bookmark)
{
    // Has to run before the path and lines change, because the ranges count lines of the old
    // script. Its result is ignored: it is false for a parser other than the main one, which may
    // still change scripts.
    SaveCurReadlineTracker();

    const std::wstring& path = filepath.GetFilepathFromTop();
    std::shared_ptr<NStream> stream;
    if (CStreamLoadMgr::Exists())
        stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(filepath, StreamLifetime::temporary,
                                                                      CStreamLoadMgr::GetPath::data_dir);
    if (!stream) {
        ZAV_LOG_ERROR(L"[Parser::warp_to_script] FAILED! dest-script:{}, dest-bookmark:{} (could not read text file)",
                      path, bookmark);
        return false;
    }
    // Checked before any member is moved out, so a bad file leaves the old text and position in
    // place.
    if (const size_t bad = Utf8::FirstInvalid(stream->GetData()); bad != std::string_view::npos) {
        ZAV_LOG_ERROR(L"[Parser::warp_to_script] FAILED! dest-script:{}, dest-bookmark:{} (not valid UTF-8 text, "
                      L"byte offset: {})",
                      path, bookmark, bad);
        return false;
    }
    const std::shared_ptr<const std::wstring> text = stream->GetWideText();

    // The bookmark is looked up in the new lines before the parser commits to them, so a missing
    // one leaves the old script running where it stood. The new script's line history is erased
    // below, so its scan starts from the base values.
    std::wstring oldContent = std::move(_content);
    // The check belongs to the old text, so it is set aside and put back together with it.
    std::optional<std::wstring> oldCheck = std::move(_content_check);
    std::vector<std::wstring> oldLines = std::move(_lines);
    create_content_from_text(text ? *text : std::wstring());
    if (!bookmark.empty() && !FindBookmark(_lines, StartScan(*this), bookmark)) {
        _content = std::move(oldContent);
        _content_check = std::move(oldCheck);
        _lines = std::move(oldLines);
        LogMissingBookmark(bookmark);
        return false;
    }

    // The id carries the bookmark after a blank: path a.txt with bookmark b gives "a.txt b", and
    // an empty bookmark leaves the path alone.
    _custom_id.setCurVal(JoinCommandLine(path, bookmark, {}));
    _filepath_from_zav_top = filepath;
    stream_source = stream->GetSource();
    _eof_flag = false;
    readlineno = 0;
    // Passing the default back in keeps the base value while the history, which is tied to the old
    // script's line numbers, goes.
    parsing_scenario.reset(parsing_scenario.getDefaultVal());
    _previous_command_result.reset(_previous_command_result.getDefaultVal());

    // The search above only proved that the bookmark exists; this call sets the position, _curline
    // and both states.
    if (!bookmark.empty() && !warp_to_bookmark(bookmark))
        return false;
    ZAV_LOG(L"[warp_to_script] script jump complete. current_script:'{}', bookmark:'{}'", path,
            bookmark.empty() ? std::wstring(L"N/A") : bookmark);
    // Comes last because the stored ranges are looked up for the script the parser now holds.
    // Finding none does not fail the jump.
    LoadCurReadlineTracker();
    return true;
}

}  // namespace zav
