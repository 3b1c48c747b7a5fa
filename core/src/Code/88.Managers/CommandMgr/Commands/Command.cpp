#include "Code/88.Managers/CommandMgr/Commands/Command.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/ArgMistake.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// "'left' (word 3) should be a number: " for the word a check of the handler refused, else empty.
std::wstring RefusedWord(const std::vector<std::wstring>& tokens)
{
    const std::optional<ArgMistake::Refusal>& refusal = ArgMistake::Last();
    if (!refusal)
        return {};
    // A check on words of the handler's own making has no place in the line.
    const bool inLine = refusal->index < tokens.size() && tokens[refusal->index] == refusal->word;
    return fmt::format(L"'{}'{} should be {}: ", refusal->word,
                       inLine ? fmt::format(L" (word {})", refusal->index) : std::wstring(), refusal->wanted);
}

// Whether the handler did the line's work: only then are words it did not read worth a warning (a
// refused line has its error, a waiting one runs again).
bool LineRan(CommandResult result)
{
    switch (result) {
    case CommandResult::success:
    case CommandResult::success_if_true:
    case CommandResult::success_evaluate_elseif_next_if_exists:
    case CommandResult::success_no_action:
    case CommandResult::success_unhandled_as_repeating:
        return true;
    default:
        return false;
    }
}

// One error for each fraction the handler's checks let through, once its line is done and unless
// it was refused (a refused line has its own error, a waiting one runs again and notes them anew).
void ReportFractions(std::size_t mark, CommandResult result, const std::wstring& line)
{
    const std::vector<ArgMistake::Fraction> fractions = ArgMistake::TakeFractionsFrom(mark);
    if (result == CommandResult::async_resource_loading || result == CommandResult::rerun_next_frame ||
        result == CommandResult::error_invalid_input)
        return;
    for (const ArgMistake::Fraction& fraction : fractions)
        CLogMgr::Log(CLogMgr::error, fmt::format(L"'{}' (word {}) should be a whole number; taken as {}: {}",
                                                 fraction.word, fraction.index, fraction.takenAs, line));
}

// One warning for each word the handler ran without, once its line has run (a refused line has its
// error, a waiting one runs again and notes them anew).
void ReportWarnings(std::size_t mark, CommandResult result, const std::wstring& line)
{
    const std::vector<std::wstring> warnings = ArgMistake::TakeWarningsFrom(mark);
    if (!LineRan(result))
        return;
    for (const std::wstring& warning : warnings)
        CLogMgr::Log(CLogMgr::warning, fmt::format(L"{}{}: {}", CLogMgr::ScriptLinePlace(), warning, line));
}

}  // namespace

NCommand::NCommand(const std::wstring& name, CommandFunction execfunc, std::vector<std::wstring> suffixes,
                   int32_t min, int32_t max, int32_t symbol)
    : _min_tokens(min),
      _max_tokens(max),
      _suffixes(std::move(suffixes)),
      _command_token(name),
      _command_token_origin(name),
      _symbol(symbol),
      _execfunc(std::move(execfunc))
{
    Reset_WithCommandToken(name);
    if (_max_tokens == 0)
        _max_tokens = _min_tokens;
}

bool NCommand::checkCommandMatch(const std::vector<std::wstring>& tokens) const
{
    if (tokens.empty())
        return false;
    if (_min_tokens != -1) {
        const auto count = static_cast<int64_t>(tokens.size());
        if (count < _min_tokens || (_max_tokens != -1 && count > _max_tokens))
            return false;
    }
    return tokenMatches(tokens.front());
}

bool NCommand::tokenMatches(const std::wstring& token) const
{
    return _symbol != 0 ? tokenStartsWith(token) : tokenEquals(token);
}

bool NCommand::tokenEquals(const std::wstring& token) const
{
    return std::find(_accepted_tokens.begin(), _accepted_tokens.end(), token) != _accepted_tokens.end();
}

bool NCommand::tokenStartsWith(const std::wstring& token) const
{
    return std::any_of(_accepted_tokens.begin(), _accepted_tokens.end(),
                       [&](const std::wstring& accepted) { return token.starts_with(accepted); });
}

std::optional<CommandResult> NCommand::try_ExecuteCommand(const ParseInfo& info) const
{
    if (!checkCommandMatch(info.tokens))
        return std::nullopt;
    CHECK(_execfunc);
    if (!_execfunc)
        return std::nullopt;

    ArgMistake::Clear();
    const std::size_t fractionMark = ArgMistake::FractionCount();
    const std::size_t warningMark = ArgMistake::WarningCount();
    CommandResult result = CommandResult::success;
    {
        const ArgMistake::CommandScope running;
        result = _execfunc(info);
    }

    const auto findSourceParser = [&]() -> std::shared_ptr<Parser> {
        if (!CParserMgr::Exists())
            return {};
        return CParserMgr::GetInstance().GetParserWithUniqueId_Optional(info.source_parser_unique_id);
    };

    switch (result) {
    case CommandResult::failure_no_error:
        ZAV_LOG(L"Command: {} failed. assuming handled", _command_token);
        break;
    case CommandResult::failure_play_mode_only:
        ZAV_LOG(L"Command: {} only works in play mode.", _command_token);
        break;
    case CommandResult::failure_app_mode_only:
        ZAV_LOG(L"Command: {} only works in app mode", _command_token);
        break;
    case CommandResult::failure_script_only:
        ZAV_LOG(L"Command: {} only works when executed within a script. will fail ex. through key triggers",
                _command_token);
        break;
    case CommandResult::error_invalid_source_parser:
        ZAV_LOG_ERROR(L"Command: {} triggered with invalid source_parser_unique_id: {}", _command_token,
                      info.source_parser_unique_id);
        break;
    case CommandResult::error_not_implemented:
        ZAV_LOG_ERROR(L"Command: {} is not_implemented.", _command_token);
        break;
    case CommandResult::error_deprecated:
        ZAV_LOG_ERROR(L"Command: {} is deprecated.", _command_token);
        break;
    case CommandResult::error_invalid_input:
        ZAV_LOG_ERROR(L"Command: {} error. invalid tokens: {}{}", _command_token, RefusedWord(info.tokens), info.line);
        break;
    case CommandResult::async_resource_loading:
        if (info.parse_type == ParseType::normal) {
            const std::shared_ptr<Parser> target_parser = findSourceParser();
            // The handler has already run and started its fetch: its result still goes back, so the
            // line is not reported as unmatched on top of the failed check.
            CHECK(target_parser);
            if (target_parser)
                target_parser->setParserState(ParserState::WAIT_THREADED_RESOURCE_FETCH);
        }
        break;
    default:
        break;
    }
    ReportFractions(fractionMark, result, info.line);
    ReportWarnings(warningMark, result, info.line);
    if (_read_tokens >= 0 && info.tokens.size() > static_cast<size_t>(_read_tokens) && LineRan(result)) {
        std::wstring extra;
        for (size_t i = static_cast<size_t>(_read_tokens); i < info.tokens.size(); ++i)
            extra += (extra.empty() ? L"" : L" ") + info.tokens[i];
        CLogMgr::Log(CLogMgr::warning, fmt::format(L"{}words after the last argument are ignored: '{}': {}",
                                                   CLogMgr::ScriptLinePlace(), extra, info.line));
    }

    // A synchronous command whose handler started no wait of its own lets its script go on at once.
    if (const std::shared_ptr<Parser> parser = findSourceParser();
        parser && parser->getParserState() == ParserState::TRY_WAIT_CMDFIN)
        parser->setParserState(ParserState::PARSE_CONT);

    return result;
}

CommandResult NCommand::RunHandler(const ParseInfo& info) const
{
    CHECK(_execfunc);
    if (!_execfunc)
        return CommandResult::failure_error_handled;
    const std::size_t fractionMark = ArgMistake::FractionCount();
    const std::size_t warningMark = ArgMistake::WarningCount();
    CommandResult result = CommandResult::success;
    {
        const ArgMistake::CommandScope running;
        result = _execfunc(info);
    }
    ReportFractions(fractionMark, result, info.line);
    ReportWarnings(warningMark, result, info.line);
    return result;
}

void NCommand::Reset_WithCommandToken(const std::wstring& new_token_name)
{
    CHECK(!new_token_name.empty());
    if (new_token_name.empty())
        return;
    _command_token = new_token_name;
    _accepted_tokens.clear();
    _accepted_tokens.push_back(_command_token_origin);
    for (const std::wstring& suffix : _suffixes)
        _accepted_tokens.push_back(_command_token_origin + suffix);
    AddCommandToken(new_token_name);
}

void NCommand::AddCommandToken(const std::wstring& token)
{
    if (tokenEquals(token))
        return;
    _accepted_tokens.push_back(token);
    for (const std::wstring& suffix : _suffixes)
        _accepted_tokens.push_back(token + suffix);
    if (_symbol != 0)
        return;

    if (!CCommandMgr::Exists())
        return;
    auto& equalMap = CCommandMgr::GetInstance()._data.command_equal_map;
    const auto origin = equalMap.find(_command_token_origin);
    if (origin == equalMap.end())
        return;
    const std::shared_ptr<NCommand> self = origin->second;
    for (const std::wstring& accepted : _accepted_tokens)
        equalMap.emplace(accepted, self);
}

void NCommand::Reset_WithStringConfiguration(const StringConfiguration& configuration)
{
    const std::wstring& main_new_token_name = configuration.token;
    CHECK(!main_new_token_name.empty());
    if (main_new_token_name.empty())
        return;
    Reset_WithCommandToken(main_new_token_name);
    // Sorted, so the order of the accepted words does not depend on the hash set.
    std::vector<std::wstring> words(configuration.tokens.begin(), configuration.tokens.end());
    std::sort(words.begin(), words.end());
    for (const std::wstring& word : words)
        if (!word.empty())
            AddCommandToken(word);
    _string_configuration = configuration;
}

}  // namespace zav
