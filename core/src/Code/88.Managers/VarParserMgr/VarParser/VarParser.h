// The expression parser: splits expression text into tokens and evaluates them strictly from left to
// right (no operator precedence). One instance, owned by CVarParserMgr; core thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"

namespace zav::Calc {

class VarParser {
public:
    using TokenList = std::vector<std::shared_ptr<Token>>;
    using ValueQueue = std::deque<std::shared_ptr<Token>>;
    using OpQueue = std::deque<Token>;
    // The argument list handed to a script function, in call order.
    using ArgList = std::deque<std::shared_ptr<Token>>;

    // The value of the expression; BLANK for a text without lexemes, INVALID when evaluation fails
    // (logged as an error when reportErrors is set). Clears the error list first.
    std::shared_ptr<Token> Parse(const std::wstring& text, bool reportErrors);

    // One lexeme starting at pos (inside the text, not on white space); pos ends after the lexeme.
    static std::unique_ptr<Token> NextToken(const std::wstring& text, int32_t& pos);
    // LET, BTRUE, BFALSE or undefined for the keywords, IDENTIFIER for any other word.
    static TokenType KeywordType(const std::wstring& word);

    void AddError(std::wstring message);
    // Script functions call this on unusable arguments, before they return an INVALID token.
    void ErrorInvalidInput();
    const std::vector<std::wstring>& GetErrors() const { return _errors; }
    // Parses that failed since the parser was made: a caller tells its own failure by the change.
    int64_t FailedParses() const { return _failedParses; }

    // The scan over one token sequence. On success result holds the value of the expression.
    bool Eval(std::shared_ptr<Token>& result, TokenList&& tokens);
    // One group of pending operators and values; empties both queues.
    bool EvalOp(std::shared_ptr<Token>& result, OpQueue& ops, ValueQueue& values);
    // The variable's own value (never null); an undefined one records "unknown variable '{}'" and is
    // warned about once the expression holds, unless a comparison spoke for it.
    std::shared_ptr<Token>& ResolveIdentifier(std::shared_ptr<Token>& out, const std::wstring& name,
                                              bool forModification);

    bool EvalPrefixOp(std::shared_ptr<Token>& result, const Token& op, const std::shared_ptr<Token>& val_);
    bool EvalInfixOp(std::shared_ptr<Token>& result, const std::shared_ptr<Token>& lhs_, const Token& op,
                     const std::shared_ptr<Token>& rhs_);
    // values: the container, then the index; emptied.
    bool EvalIndexOp(std::shared_ptr<Token>& result, ValueQueue& values);
    bool EvalFunctionOp(std::shared_ptr<Token>& result, const std::wstring& name, ArgList args);

    static bool IsBoolToken(const Token& token);
    static bool IsBinaryOp(const Token& token);
    static bool IsPrefixOp(const Token& token);
    static bool CanBePrefixOp(const Token& token);
    static bool IsContainer(const Token& token);
    static bool IsStringOrNumber(const Token& token);
    static bool IsOperatorChar(wchar_t c);

private:
    // An unset variable met "==" or "!=": its note goes, with a warning when warn is set.
    void NoteUnsetCompared(const std::wstring& name, bool warn);

    std::vector<std::wstring> _errors;
    // Names read this Parse that no variable has and nothing has reported yet.
    std::vector<std::wstring> _unsetReads;
    // The token Eval read last: where a failed expression stopped (the token count at its end).
    size_t _stoppedAt = 0;
    int64_t _failedParses = 0;
};

}  // namespace zav::Calc
