// The line runner: one line record in, its commands executed, and whether the line goes on, waits
// or must run again from a given command.
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/SceneEdits.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParseInfo_temporary.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::ParseHandler {

namespace {

constexpr wchar_t kByteOrderMark = L'\uFEFF';

CommandList* Commands()
{
    return CCommandMgr::Exists() ? &CCommandMgr::GetInstance().Commands() : nullptr;
}

// Whether the text starts with the command's built-in name or its current token, bare or behind
// '~'. Without the registry the built-in name stands alone.
bool StartsWithCommandWord(std::wstring_view text, const std::shared_ptr<NCommand>* command,
                           std::wstring_view builtIn, bool allowTilde)
{
    // An empty word is turned down first, since any text starts with the empty string and would
    // match. With allowTilde set, `~macro a b` matches the word `macro`: the front is `~` and the
    // rest starts with the word. A bare `~` is too short to match.
    auto startsWith = [&](std::wstring_view word) {
        if (word.empty())
            return false;
        if (text.starts_with(word))
            return true;
        return allowTilde && text.size() > word.size() && text.front() == L'~' && text.substr(1).starts_with(word);
    };
    if (command && *command)
        return startsWith((*command)->getCommandTokenOrigin()) || startsWith((*command)->getCommandToken());
    return startsWith(builtIn);
}

bool StartsWithMacroDefinition(std::wstring_view text, bool allowTilde)
{
    CommandList* commands = Commands();
    return StartsWithCommandWord(text, commands ? &commands->macro : nullptr, L"macro", allowTilde)
           || StartsWithCommandWord(text, commands ? &commands->commandMacro : nullptr, L"commandMacro", allowTilde);
}

// A script that switched macros off while one of its lines is being parsed.
bool MacrosSwitchedOff()
{
    if (!CParserMgr::Exists())
        return false;
    CParserMgr& mgr = CParserMgr::GetInstance();
    // With no parser on the stack, or none that is parsing, macros stay on; only a parser that is
    // parsing and has using_macros off makes this true.
    if (mgr.GetParsers().empty())
        return false;
    Parser* parsing = mgr.CurParser_Parsing_Optional();
    return parsing && !parsing->GetData().using_macros.getCurVal();
}

// Compiled once per pattern text, a refused one too. Core thread only.
const CoreUtility::ScriptPattern& CompiledMacroPattern(const std::wstring& pattern)
{
    // Entries are not removed, and each pattern sits behind its own pointer, so a returned
    // reference stays valid when later patterns make the map grow and rehash.
    static std::unordered_map<std::wstring, std::unique_ptr<const CoreUtility::ScriptPattern>> cache;
    auto found = cache.find(pattern);
    if (found == cache.end())
        found = cache.emplace(pattern, std::make_unique<const CoreUtility::ScriptPattern>(pattern)).first;
    return *found->second;
}

// The script line being expanded: its parser, its line number and its text. A line that runs again
// (after a wait or a load) is the same line.
std::wstring MacroLineKey(const std::wstring& line)
{
    Parser* parsing = CParserMgr::Exists() && !CParserMgr::GetInstance().GetParsers().empty()
                          ? CParserMgr::GetInstance().CurParser_Parsing_Optional()
                          : nullptr;
    if (!parsing)
        return L"-:" + line;
    return fmt::format(L"{}:{}:{}", parsing->GetData().unique_id, parsing->readlineno, line);
}

// A macro too costly for a line is reported once for that line, however often the line runs.
bool FirstCostlyReport(const std::wstring& line, const std::wstring& pattern)
{
    static std::wstring reportedLine;
    static std::set<std::wstring> reportedPatterns;
    std::wstring key = MacroLineKey(line);
    // One line is remembered at a time. A costly report for another line replaces the key and
    // empties the set, so the set holds the patterns of a single line and does not grow with the
    // script.
    if (key != reportedLine) {
        reportedLine = std::move(key);
        reportedPatterns.clear();
    }
    return reportedPatterns.insert(pattern).second;
}

// The resume index the parse type selects: the parser's for a script line, the record's otherwise.
std::optional<int32_t>& ResumeIndex(ParseInfo& info, Parser* parser)
{
    // The choice follows from who outlives the wait: the reader builds a fresh record each time it
    // reads a script line, so that index has to live on the parser, while any other line keeps it
    // in its own record. A reference is returned so that callers can set or clear the slot in
    // place.
    if (info.parse_type == ParseType::normal && parser)
        return parser->GetData().continue_parsing_command_index;
    return info.continue_parsing_command_index;
}

bool IsExpressionStatement(std::wstring_view command)
{
    // At least one character must stand between the parentheses, so `()` is not an expression
    // statement while `(a)` is. Only the two ends are looked at, so pass the command without
    // blanks around it.
    return command.size() >= 3 && command.front() == L'(' && command.back() == L')';
}

// The parser for the run, held so that a command that removes it cannot pull it away mid-line.
std::shared_ptr<Parser> LookUpParser(int32_t uniqueId)
{
    CHECK(CParserMgr::Exists());
    if (!CParserMgr::Exists())
        return {};
    CParserMgr& mgr = CParserMgr::GetInstance();
    Parser* parser = mgr.GetParserWithUniqueIdOrCur(uniqueId);
    if (!parser)
        return {};
    // The manager hands out a plain pointer; ownership is found by matching it against the stack.
    // A parser that is not on the stack gives an empty result, which makes ParseLine_Actual fail
    // before it touches any parser state.
    for (const std::shared_ptr<Parser>& held : mgr.GetParsers())
        if (held.get() == parser)
            return held;
    return {};
}

// A scenario text line goes to the text-line commands.
CommandResult RunTextLine(ParseInfo& info, Parser& parser, CommandResult previousResult)
{
    std::wstring text = CVarParserMgr::Exists() ? CVarParserMgr::GetInstance().EvaluateBrackets(cur_parse_line, true)
                                                : cur_parse_line;
    text = NHelper::trim_lhs(text);

    zav::ParseInfo record;
    record.parse_type = ParseType::normal;
    record.source_parser_unique_id = -1;
    record.is_skippable_line = info.is_skippable_line;
    record.previous_result = previousResult;

    // A text line is one single command, so an index left from an earlier run has no meaning here.
    // It is dropped before the handler runs, and HandleCommandResult sets it again if the handler
    // asks for another run.
    parser.GetData().continue_parsing_command_index.reset();

    CommandList* commands = Commands();
    CHECK(commands);
    if (!commands)
        return CommandResult::failure_error_handled;
    // `"Hello` goes to the line command as it is, `-"more` goes to lineCont as it is, and a plain
    // `more` becomes `-"more` and goes to lineCont. The text was trimmed on the left above, so
    // indentation does not change the choice.
    const std::shared_ptr<NCommand>* handler = &commands->lineCont;
    if (text.starts_with(L'"')) {
        handler = &commands->line;
    } else if (!text.starts_with(L"-\"")) {
        // A line without its own quote continues the text before it.
        text.insert(0, L"-\"");
    }
    record.line = std::move(text);
    cur_parse_line = record.line;
    CHECK(*handler);
    if (!*handler)
        return CommandResult::failure_error_handled;
    const CommandResult result = (*handler)->RunHandler(record);
    // Index 0 of 1 means that a rerun stores 0 and a wait stores nothing, so after a wait the
    // reader goes on with the next line and does not show this text twice.
    HandleCommandResult(info, result, 0, 1, &parser);
    return result;
}

}  // namespace

// The script reader comes in here. With the command-line flag false, a line may be taken as
// scenario text; the ParseCmdLine overloads pass true, so their lines are run as commands even
// while the parser is in scenario mode.
CommandResult ParseLine(int32_t uniqueId, ParseInfo& info, CommandResult previousResult)
{
    return ParseLine_Actual(info, uniqueId, false, previousResult);
}

CommandResult ParseCmdLine(ParseInfo& info)
{
    CHECK(CParserMgr::Exists());
    if (!CParserMgr::Exists())
        return CommandResult::failure_error_handled;
    // The lookup reports its own check when there is no parser.
    const Parser* parser = CParserMgr::GetInstance().CurParser();
    if (!parser)
        return CommandResult::failure_error_handled;
    return ParseLine_Actual(info, parser->GetData().unique_id, true, CommandResult::success);
}

// The named parameter is an lvalue, so this calls the overload above and not itself. A resume
// index written into a temporary record is gone when the caller's expression ends; a caller that
// has to run the line again must keep the record and use the other overload.
CommandResult ParseCmdLine(ParseInfo&& info) { return ParseCmdLine(info); }

CommandResult ParseCmdLine(int32_t uniqueId, ParseInfo& info)
{
    return ParseLine_Actual(info, uniqueId, true, CommandResult::success);
}

CommandResult ParseCmdLine(int32_t uniqueId, ParseInfo&& info) { return ParseCmdLine(uniqueId, info); }

std::optional<int32_t> PushParseCmdLine(int32_t sourceParserUniqueId, ParseInfo info, bool block)
{
    CHECK(CParserMgr::Exists());
    if (!CParserMgr::Exists())
        return std::nullopt;
    ParseInfo_temporary temporary;
    // Only the base part is assigned. The fields that belong to the temporary keep their defaults
    // until they are set below or by the manager, which gives the queued line its unique id.
    static_cast<ParseInfo&>(temporary) = std::move(info);
    temporary.source_parser_unique_id = sourceParserUniqueId;
    temporary.block_source_parser_until_finished = block;
    return CParserMgr::GetInstance().PushParseInfo_temporary(std::move(temporary), false);
}

std::optional<int32_t> PushParseCmdLine(ParseInfo info) { return PushParseCmdLine(-1, std::move(info), false); }

std::optional<int32_t> RunAsTemporary(ParseInfo info, int32_t sourceParserUniqueId, bool block)
{
    return PushParseCmdLine(sourceParserUniqueId, std::move(info), block);
}

// The text passes through fixed stages: byte order mark, block comment, line comment, carriage
// return, scenario text or commands, line macros, split into commands, and then evaluation and
// command macros for one command at a time. The resume index counts commands after the split, so
// whatever changes the split also changes what a stored index points at.
CommandResult ParseLine_Actual(ParseInfo& info, int32_t uniqueId, bool is_cmd_line, CommandResult previousResult)
{
    // What the line changes is no longer in a frame drawn before it.
    const SceneEdits::Line edits;
    const LogClockPassed clock(
        fmt::format(L"ParseLine_Actual: {} (parse_type: {})", info.line, static_cast<int32_t>(info.parse_type)), 0.5f);

    // The working copy is cut and rewritten below while info.line stays as given, so a record that
    // is run again starts from the same text.
    cur_parse_line = info.line;
    cur_parse_source = info.source;
    cur_parse_made_at = info.made_at;
    // Left in place, the mark would stand before the first word and hide a command name or a
    // leading `~`.
    if (!cur_parse_line.empty() && cur_parse_line.front() == kByteOrderMark)
        cur_parse_line.erase(0, 1);

    // Inside a block comment nothing runs; a line ending in "*/" closes it.
    if (previousResult == CommandResult::success_no_action)
        return EndsCommentBlock(cur_parse_line) ? CommandResult::success : CommandResult::success_no_action;

    // Looked up only after the block comment test, so a commented line needs no parser. The
    // pointer is held to the end of the function because the state is still read after the last
    // command.
    const std::shared_ptr<Parser> held = LookUpParser(uniqueId);
    if (!held)
        return CommandResult::failure_error_handled;
    Parser* const parser = held.get();

    bool isTextLine = false;
    if (info.parse_type == ParseType::normal) {
        // Scenario mode is switched off before it is read below, so the line that starts with `~`
        // is already run as a command itself.
        if (!cur_parse_line.empty() && NHelper::firstCharInLine(cur_parse_line) == L'~')
            parser->parsing_scenario.setCurVal(false);
        isTextLine = !is_cmd_line && parser->parsing_scenario.getCurVal();
    }
    // Text lines keep their `//`, which may be part of what is shown.
    if (!isTextLine)
        CutLineComment(cur_parse_line);
    // The reader splits at line feeds only, so text with CRLF endings still carries the carriage
    // return here. It is dropped before the two kinds of line part, so neither sees it.
    if (!cur_parse_line.empty() && cur_parse_line.back() == L'\r')
        cur_parse_line.pop_back();

    if (isTextLine)
        return RunTextLine(info, *parser, previousResult);

    std::optional<int32_t>& resume = ResumeIndex(info, parser);

    const std::wstring trimmed = NHelper::trim(cur_parse_line);
    // Lua code is left alone, as a text pattern could rewrite parts of it.
    if (!IsLuaLine(trimmed)) {
        std::optional<std::wstring> expanded = ParseScriptLine_withMacros(trimmed);
        if (!expanded) {
            resume.reset();
            return CommandResult::failure_error_handled;
        }
        if (*expanded != trimmed)
            cur_parse_line = std::move(*expanded);
    }
    // Tested after comments and macros, so a line that was only a comment ends here too. The
    // separate result lets ReadScript_Parse leave such lines out of its line limit and its frame
    // yield.
    if (NHelper::trim(cur_parse_line).empty()) {
        resume.reset();
        return CommandResult::success_blank_command_line;
    }

    const std::vector<std::wstring> commands = commands_from_line(cur_parse_line);
    const auto count = static_cast<int32_t>(commands.size());
    // A first run has no index and starts at 0. A line of four commands that stopped with index 2
    // is expanded and split again, and then runs commands 2 and 3 only.
    const int32_t start_parsing_command_index = resume.value_or(0);
    CHECK(start_parsing_command_index >= 0);
    if (start_parsing_command_index < 0) {
        resume.reset();
        return CommandResult::error_invalid_command_index;
    }

    CommandList* commandList = Commands();
    CVarParserMgr* varParser = CVarParserMgr::Exists() ? &CVarParserMgr::GetInstance() : nullptr;

    CommandResult lineResult = CommandResult::success;
    CommandResult previous = previousResult;
    // The line is split anew on each run, so a stored index can lie past the end. Then nothing
    // runs, the index is cleared and the line counts as done.
    if (start_parsing_command_index >= count)
        resume.reset();
    for (int32_t index = start_parsing_command_index; index < count; ++index) {
        std::wstring command = commands[static_cast<size_t>(index)];

        if (command.front() == L'.') {
            if (info.parse_type == ParseType::non_script) {
                ZAV_LOG_ERROR(L"sync command cannot be from non-script source");
                resume.reset();
                return CommandResult::failure_error_handled;
            }
            command.erase(0, 1);
            // Set before the command runs, so the command can find the request and turn it into a
            // real wait.
            parser->setParserState(ParserState::TRY_WAIT_CMDFIN);
        }

        const std::wstring firstWord = FirstWord(command);
        std::wstring toTokenise;
        std::wstring nonParsed;
        const bool evaluatesOwnArguments =
            IsLuaLine(command)
            || (commandList && ((commandList->vif && commandList->vif->tokenMatches(firstWord))
                                || (commandList->velseif && commandList->velseif->tokenMatches(firstWord))));
        // These commands get their raw text in both forms. Evaluated here, a condition or a piece
        // of code would be replaced by its value before the command saw it.
        if (evaluatesOwnArguments) {
            toTokenise = command;
            nonParsed = command;
        } else {
            if (IsExpressionStatement(command)) {
                // What the expression changes is recorded for this line.
                if (info.parse_type == ParseType::normal)
                    parser->_script_vars.getCurValMod();
                if (CoreHelper::SysVars_Exists())
                    CoreHelper::SysVars().user_vars.getCurValMod();
            }
            toTokenise = varParser ? varParser->EvaluateParentheses(command, true) : command;
            nonParsed = varParser ? varParser->EvaluateBrackets(command, true) : command;
        }

        std::vector<std::wstring> nonParsedTokens = Line2ZavTokens(nonParsed);
        if (nonParsedTokens.empty() && parser->getParserState() == ParserState::TRY_WAIT_CMDFIN) {
            ZAV_LOG_ERROR(L"command line starts with sync identifier '.' but no command given");
            continue;
        }

        zav::ParseInfo record;
        record.tokens = ApplyCommandMacros(Line2ZavTokens(toTokenise));
        record.line = NHelper::joinWithSpaces(record.tokens);
        // Both forms go through the command macros, so line and line_non_parsed name the same
        // command and differ only in how far their arguments are evaluated.
        record.line_non_parsed = NHelper::joinWithSpaces(ApplyCommandMacros(std::move(nonParsedTokens)));
        record.parse_type = info.parse_type;
        record.is_skippable_line = info.is_skippable_line;
        record.source_parser_unique_id = uniqueId;
        record.previous_result = previous;

        // An expression statement has done its work in the evaluation above.
        if (IsExpressionStatement(NHelper::trim(command)))
            continue;

        cur_parse_line = record.line;
        const CommandResult result = CCommandHelper::ExecuteLine(record);
        // The line reports its last executed command; a line of expression statements alone
        // reports success. A failed command does not end the line by itself: only a rerun, a
        // resource load or a wait does, as HandleCommandResult decides.
        lineResult = result;
        previous = result;
        if (HandleCommandResult(info, result, index, count, parser))
            break;
    }

    // No command took up the request, so it is withdrawn; otherwise it would leak into the next
    // line and the reader would stop at a state other than PARSE_CONT. A wait that did start has
    // replaced the state and is left alone.
    if (parser->getParserState() == ParserState::TRY_WAIT_CMDFIN)
        parser->setParserState(ParserState::PARSE_CONT);
    return lineResult;
}

CoreUtility::ScriptPattern::Result ApplyTextMacro(std::wstring_view who, const std::wstring& pattern,
                                                  const std::wstring& replacement, std::wstring& text)
{
    using Result = CoreUtility::ScriptPattern::Result;
    const CoreUtility::ScriptPattern& compiled = CompiledMacroPattern(pattern);
    if (!NHelper::patternUsable(compiled, who, pattern,
                                fmt::format(L"invalid macro expression. src:{}, dest:{}", pattern, replacement)))
        return Result::noMatch;
    std::wstring replaced;
    // The result goes to a separate string, so the text stays whole unless the outcome is a match.
    const Result result = compiled.Replace(text, replacement, replaced, kMaxMacroTextLength);
    if (result == Result::outputTooLong)
        ZAV_LOG_ERROR(L"{}: '{}' makes the text longer than {} characters", who, pattern, kMaxMacroTextLength);
    if (result == Result::match)
        text = std::move(replaced);
    return result;
}

std::optional<std::wstring> ParseScriptLine_withMacros(const std::wstring& line)
{
    if (MacrosSwitchedOff())
        return line;
    // A definition has to keep its words as written: with a macro from `cat` to `dog` in force,
    // `macro cat cow` would otherwise define `dog`.
    if (StartsWithMacroDefinition(line, true))
        return line;
    if (!CoreHelper::SysVars_Exists())
        return line;

    using Result = CoreUtility::ScriptPattern::Result;
    std::wstring result = line;
    // Each macro works on the output of the one before it and is visited once. With `a` to `b`
    // visited before `b` to `c`, the text `a` ends as `c`; in the other order it ends as `b`.
    for (const auto& [pattern, res] : CoreHelper::SysVars().macros.getCurVal().el) {
        switch (ApplyTextMacro(L"macro", pattern, res.result, result)) {
        case Result::outputTooLong:
            return std::nullopt;
        case Result::tooCostly:
            // The key uses the line as it came in and not the partly rewritten text, so the same
            // line gives the same key on each run. The costly macro is skipped and the rest still
            // apply.
            if (FirstCostlyReport(line, pattern))
                ZAV_LOG_ERROR(L"{}", CoreUtility::ScriptPattern::TooCostlyText(L"macro", pattern));
            break;
        case Result::match:
        case Result::noMatch:
            break;
        }
    }
    return result;
}

std::vector<std::wstring> ApplyCommandMacros(std::vector<std::wstring> tokens)
{
    if (tokens.empty() || MacrosSwitchedOff())
        return tokens;
    if (StartsWithMacroDefinition(tokens.front(), false))
        return tokens;
    if (!CoreHelper::SysVars_Exists())
        return tokens;
    // Only the first token is looked up, and the replacement is not looked up again, so a macro
    // that names itself cannot loop. With `hi` defined as `say loud`, the tokens `hi`, `x` become
    // `say`, `loud`, `x`.
    const SysVars::MacroRes::Res* macro = CoreHelper::SysVars().commandMacros.getCurVal().find(tokens.front());
    if (!macro)
        return tokens;
    std::vector<std::wstring> expanded = Line2ZavTokens(macro->result);
    expanded.insert(expanded.end(), std::make_move_iterator(tokens.begin() + 1),
                    std::make_move_iterator(tokens.end()));
    return expanded;
}

bool IsLuaLine(std::wstring_view text)
{
    CommandList* commands = Commands();
    return StartsWithCommandWord(text, commands ? &commands->lua : nullptr, L"lua", true);
}

void CutLineComment(std::wstring& line)
{
    bool inQuotes = false;
    // Stopping one short of the end keeps line[i + 1] in range. Quotes toggle as they are met, so
    // in `say "a//b" // note` the first pair of slashes is kept and the second is cut with all
    // that follows.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const wchar_t c = line[i];
        if (c == L'"') {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes || c != L'/' || line[i + 1] != L'/')
            continue;
        // A web address keeps its slashes, and the search ends there.
        if (i > 0 && line[i - 1] == L':')
            return;
        line.erase(i);
        return;
    }
}

void CutLineComment() { CutLineComment(cur_parse_line); }

bool EndsCommentBlock(std::wstring_view line)
{
    const std::wstring trimmed = NHelper::trim(line);
    return trimmed.size() >= 2 && trimmed.ends_with(L"*/");
}

// True tells the caller to stop the line. In a line of three commands, a rerun at index 1 stores 1
// and a wait there stores 2. A wait at index 2 stores nothing: the line is finished, and reading
// goes on below it once the wait ends.
bool HandleCommandResult(ParseInfo& info, CommandResult result, int32_t index, int32_t count, Parser* parser)
{
    std::optional<int32_t>& resume = ResumeIndex(info, parser);
    if (result == CommandResult::rerun_next_frame || result == CommandResult::async_resource_loading) {
        resume = index;
        return true;
    }
    if (info.parse_type == ParseType::normal && parser && index + 1 < count && parser->IsWaiting()) {
        resume = index + 1;
        return true;
    }
    resume.reset();
    return false;
}

}  // namespace zav::ParseHandler
