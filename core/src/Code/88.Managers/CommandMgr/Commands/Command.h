// One registered script command: the words that select it, the bounds on a line's token count, its
// suffix variants and its handler.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/CommandMgr/StringConfiguration.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"

namespace zav {

using CommandFunction = std::function<CommandResult(const ParseInfo&)>;

class NCommand {
public:
    // min -1 switches the count check off; max -1 is no upper bound, max 0 means exactly min.
    // symbol 1: the command matches a first token that begins with one of its words.
    NCommand(const std::wstring& name, CommandFunction execfunc, std::vector<std::wstring> suffixes, int32_t min,
             int32_t max, int32_t symbol);

    const std::wstring& getCommandToken() const { return _command_token; }
    const std::wstring& getCommandTokenOrigin() const { return _command_token_origin; }
    const StringConfiguration& getStringConfiguration() const { return _string_configuration; }
    const std::vector<std::wstring>& getAcceptedTokens() const { return _accepted_tokens; }
    const std::vector<std::wstring>& getSuffixes() const { return _suffixes; }
    int32_t getMinTokens() const { return _min_tokens; }
    int32_t getMaxTokens() const { return _max_tokens; }
    bool isSymbol() const { return _symbol != 0; }
    // Most tokens the handler reads (-1: all); a line that runs with more gets a warning naming the
    // words past them.
    int32_t getReadTokens() const { return _read_tokens; }
    void setReadTokens(int32_t read) { _read_tokens = read; }

    // Whether this command runs a line with these tokens (command word first).
    bool checkCommandMatch(const std::vector<std::wstring>& tokens) const;
    bool tokenMatches(const std::wstring& token) const;
    bool tokenEquals(const std::wstring& token) const;
    bool tokenStartsWith(const std::wstring& token) const;

    // No value when the line is not this command's or cannot be run; else the handler's result.
    std::optional<CommandResult> try_ExecuteCommand(const ParseInfo& info) const;
    // The handler alone: no token check and no follow-up. The line runner reaches the text-line
    // commands this way, whose records carry no tokens.
    CommandResult RunHandler(const ParseInfo& info) const;

    void Reset_WithCommandToken(const std::wstring& new_token_name);
    void AddCommandToken(const std::wstring& token);
    // Applies the command's entry of the definition file.
    void Reset_WithStringConfiguration(const StringConfiguration& configuration);

private:
    // Its test hooks put a test double in place of the handler.
    friend class CCommandMgr;

    int32_t _min_tokens;
    int32_t _max_tokens;
    std::vector<std::wstring> _suffixes;
    std::wstring _command_token;
    std::wstring _command_token_origin;
    StringConfiguration _string_configuration;
    std::vector<std::wstring> _accepted_tokens;
    int32_t _symbol;
    int32_t _read_tokens = -1;
    CommandFunction _execfunc;
};

}  // namespace zav
