// Handlers of the condition commands: if, elseif and else. The chain lives only in the result the
// parser hands from one command to the next; a chosen branch runs as a temporary line of the
// condition's script, which waits for it.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

// The line with only its command word and condition evaluated, and where the unevaluated rest begins.
struct EvaluatedHead {
    std::wstring text;
    // The tokens of text: the command word, the condition, and whatever follows.
    std::vector<std::wstring> tokens;
    // The blank in the line that ends the condition.
    size_t conditionEnd = 0;
    // "; unknown variable 'plan'" for each variable the condition read that does not exist.
    std::wstring unknown;
};

// Nothing when the line ends at the condition or the condition cannot be evaluated; failure is then
// the line's result (failure_error_handled when the expression's own error is logged, so the line
// needs none more). The rest of the line stays unevaluated, so a branch that is not taken has no
// side effects.
std::optional<EvaluatedHead> EvaluateHead(const std::wstring& line, CommandResult& failure)
{
    failure = CommandResult::error_invalid_input;
    if (!CVarParserMgr::Exists())
        return std::nullopt;
    CVarParserMgr& varParser = CVarParserMgr::GetInstance();
    int32_t stop = -1;
    EvaluatedHead head;
    Calc::VarParser* parser = varParser.GetVarParser();
    const int64_t failedBefore = parser ? parser->FailedParses() : 0;
    head.text = varParser.EvaluateParentheses(line, true, 2, stop);
    if (stop < 0 || static_cast<size_t>(stop) >= line.size())
        return std::nullopt;
    if (NHelper::trim(std::wstring_view(line).substr(static_cast<size_t>(stop))).empty())
        return std::nullopt;
    head.conditionEnd = static_cast<size_t>(stop);
    // A failed expression leaves its invalid value in the text (its error logged); only the parser
    // tells. A condition that holds yet read a variable that does not exist keeps the parser's note.
    if (parser && parser->FailedParses() != failedBefore) {
        failure = CommandResult::failure_error_handled;
        return std::nullopt;
    }
    if (parser)
        for (const std::wstring& note : parser->GetErrors())
            if (!note.empty())
                head.unknown += L"; " + note;
    head.tokens = ParseHandler::Line2ZavTokens(head.text);
    return head;
}

// Whether the condition (the head's second token, which must be there) holds; nothing when it is no
// boolean, with the error for the handler to log. One undefined because its variable does not exist
// names the variable.
std::optional<bool> ConditionHolds(const EvaluatedHead& head, std::wstring& error)
{
    const std::wstring& condition = head.tokens[1];
    if (NHelper::checkTokenIsBool(condition))
        return NHelper::isTrueToken(condition);
    if (head.unknown.empty())
        error = fmt::format(L"condition expression: '{}' is not a boolean.", condition);
    else
        error = fmt::format(L"condition expression: '{}' is not a boolean{}", condition, head.unknown);
    return std::nullopt;
}

bool IsElseWord(const std::wstring& word)
{
    if (!CCommandMgr::Exists())
        return false;
    const std::shared_ptr<NCommand>& command = CCommandMgr::GetInstance().Commands().velse;
    return command && command->tokenMatches(word);
}

// Where the else word starts in the line at or after from: the first word followed by a blank that
// is a spelling of else. Quoted runs are skipped, so an else inside a quoted then-part stays there.
size_t FindElseWord(const std::wstring& line, size_t from)
{
    const size_t n = line.size();
    size_t i = from;
    while (i < n) {
        if (NHelper::isSpaceNotNewline(line[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        bool inQuotes = false;
        for (; i < n; ++i) {
            const wchar_t c = line[i];
            if (inQuotes) {
                if (c == L'"' && line[i - 1] != L'\\')
                    inQuotes = false;
            } else if (c == L'"') {
                inQuotes = true;
            } else if (NHelper::isSpaceNotNewline(c)) {
                break;
            }
        }
        if (i < n && IsElseWord(line.substr(start, i - start)))
            return start;
    }
    return std::wstring::npos;
}

std::wstring TrimAndUnquote(std::wstring_view text) { return NHelper::RemoveQuotes(NHelper::trim(text)); }

// The command text of an elseif or else: the tokens joined by single blanks, a lone token unquoted.
std::wstring CommandFromTokens(const std::vector<std::wstring>& tokens, size_t first)
{
    if (tokens.size() == first + 1)
        return NHelper::RemoveQuotes(tokens[first]);
    return ParseHandler::JoinTokensFrom(tokens, first);
}

// A "{" as the command a branch runs groups nothing: the lines after the condition run whatever it
// gives, which is never what the author meant, so it is named once for the line.
void WarnOfBlockStart(std::initializer_list<std::wstring_view> branches)
{
    if (!CCommandMgr::Exists())
        return;
    const std::shared_ptr<NCommand>& blockStart = CCommandMgr::GetInstance().Commands().blockStart;
    for (std::wstring_view branch : branches) {
        const std::vector<std::wstring> tokens = ParseHandler::Line2ZavTokens(std::wstring(branch));
        if (blockStart && !tokens.empty() && blockStart->tokenMatches(tokens.front())) {
            CLogMgr::Log(CLogMgr::warning,
                         fmt::format(L"{}braces do not group lines; the lines after this one run whatever the "
                                     L"condition",
                                     CLogMgr::ScriptLinePlace()));
            return;
        }
    }
}

// The branch runs for the condition line's script, which reads no further line until it has run.
void RunBranch(const std::wstring& text, const ParseInfo& info)
{
    ParseHandler::RunAsTemporary(ParseHandler::ParseInfo::CreateFromLine(text, ParseType::non_script),
                                 info.source_parser_unique_id, true);
}

// An elseif or else acts after a condition that has taken no branch yet (or must run again).
bool ChainOpen(CommandResult previous)
{
    return previous == CommandResult::success_evaluate_elseif_next_if_exists
           || previous == CommandResult::rerun_next_frame;
}

// elseif and else act only while the chain before them is open: after a taken branch they pass the
// 2 on, and after anything but a condition they are misplaced.
std::optional<CommandResult> ChainClosed(const ParseInfo& info)
{
    if (info.previous_result == CommandResult::success_if_true)
        return CommandResult::success_if_true;
    if (!ChainOpen(info.previous_result)) {
        ZAV_LOG_ERROR(L"previous command not an 'if' or 'elseif'. value: '{}' ",
                      static_cast<int32_t>(info.previous_result));
        return CommandResult::failure_error_handled;
    }
    return std::nullopt;
}

}  // namespace

CommandResult Execute_vif(const ParseInfo& info)
{
    const std::wstring& line = info.line;
    CommandResult failure{};
    const std::optional<EvaluatedHead> head = EvaluateHead(line, failure);
    if (!head)
        return failure;
    if (head->tokens.size() < 2)
        return CommandResult::error_invalid_input;

    const size_t partsStart = head->conditionEnd + 1;
    const size_t elseWord = FindElseWord(line, partsStart);
    const bool hasElse = elseWord != std::wstring::npos;
    const std::wstring thenPart =
        TrimAndUnquote(std::wstring_view(line).substr(partsStart, (hasElse ? elseWord : line.size()) - partsStart));
    std::wstring elsePart;
    if (hasElse) {
        size_t afterElse = elseWord;
        while (!NHelper::isSpaceNotNewline(line[afterElse]))
            ++afterElse;
        elsePart = TrimAndUnquote(std::wstring_view(line).substr(afterElse + 1));
    }
    WarnOfBlockStart({thenPart, elsePart});

    std::wstring error;
    const std::optional<bool> holds = ConditionHolds(*head, error);
    if (!holds) {
        ZAV_LOG_ERROR(L"{}", error);
        return CommandResult::failure_error_handled;
    }
    if (*holds) {
        if (thenPart.empty())
            return CommandResult::success;
        RunBranch(thenPart, info);
        return hasElse ? CommandResult::success : CommandResult::success_if_true;
    }
    if (!hasElse)
        return CommandResult::success_evaluate_elseif_next_if_exists;
    if (!elsePart.empty())
        RunBranch(elsePart, info);
    return CommandResult::success;
}

CommandResult Execute_velseif(const ParseInfo& info)
{
    if (const std::optional<CommandResult> closed = ChainClosed(info))
        return *closed;

    // Only the condition is evaluated: the command is evaluated when it runs as the branch.
    const std::wstring& line = info.line;
    CommandResult failure{};
    const std::optional<EvaluatedHead> head = EvaluateHead(line, failure);
    if (!head)
        return failure;
    const std::vector<std::wstring> commandTokens = ParseHandler::Line2ZavTokens(line.substr(head->conditionEnd + 1));
    if (head->tokens.size() < 3 || commandTokens.empty())
        return CommandResult::error_invalid_input;
    WarnOfBlockStart({commandTokens.front()});

    std::wstring error;
    const std::optional<bool> holds = ConditionHolds(*head, error);
    if (!holds) {
        ZAV_LOG_ERROR(L"{}", error);
        return CommandResult::failure_error_handled;
    }
    if (!*holds)
        return CommandResult::success_evaluate_elseif_next_if_exists;
    RunBranch(CommandFromTokens(commandTokens, 0), info);
    return CommandResult::success_if_true;
}

CommandResult Execute_velse(const ParseInfo& info)
{
    // Named whether or not the else is taken: the lines after it run either way.
    const std::vector<std::wstring> tokens = ParseHandler::Line2ZavTokens(info.line);
    if (tokens.size() >= 2)
        WarnOfBlockStart({tokens[1]});
    if (const std::optional<CommandResult> closed = ChainClosed(info))
        return *closed;
    if (tokens.size() < 2)
        return CommandResult::error_invalid_input;
    RunBranch(CommandFromTokens(tokens, 1), info);
    return CommandResult::success;
}

}  // namespace zav::NCommands
