/*
 * Turns the text of a script expression into tokens, has Eval reduce them to one value and reports
 * what went wrong. Parse drives the work: it clears the lists of the last run, calls NextToken
 * until the text is used up and hands the tokens to Eval. Messages gather in _errors and unset
 * names in _unsetReads during evaluation, and Parse decides at the end whether they are logged.
 * Blank text gives a blank token and failure an invalid one. The small tests at the end sort
 * tokens and characters into groups.
 */
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::Calc {

namespace {

std::unique_ptr<Token> MakeToken(TokenType type, std::wstring literal)
{
    auto token = std::make_unique<Token>();
    token->type = type;
    token->literal = std::move(literal);
    return token;
}

// ASCII only: other scripts' digits are parts of words.
bool IsDecimalChar(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The digits (and at most one point) of a number lexeme; no sign, exponent or separator can be in it.
std::unique_ptr<Token> MakeNumberToken(const std::wstring& lexeme, bool isFloat)
{
    // Narrowing each character loses nothing, since a lexeme holds only ASCII digits and a point.
    std::string ascii(lexeme.begin(), lexeme.end());
    double value = 0.0;
    const char* end = ascii.data() + ascii.size();
    const auto [ptr, error] = std::from_chars(ascii.data(), end, value);
    // Out of the double's range (hundreds of digits) or a fraction that underflows.
    if (error != std::errc() || ptr != end)
        return std::make_unique<Token>(Token::InvalidToken());
    // A whole number too big for an INTEGER token keeps its value as a FLOAT.
    if (!isFloat && !(value >= -2147483648.0 && value <= 2147483647.0))
        isFloat = true;
    // Examples: "12" becomes INTEGER 12, "12." becomes FLOAT 12, and "3000000000" becomes a FLOAT
    // because it is above 2147483647.
    return std::make_unique<Token>(isFloat ? TokenType::FLOAT : TokenType::INTEGER, value);
}

}  // namespace

std::shared_ptr<Token> VarParser::Parse(const std::wstring& text, bool reportErrors)
{
    // Both lists belong to a single parse; leftovers would mix an earlier expression's messages
    // into this one's report.
    _errors.clear();
    _unsetReads.clear();

    TokenList tokens;
    std::vector<int32_t> starts;
    const auto length = static_cast<int32_t>(text.size());
    int32_t pos = 0;
    while (pos < length) {
        if (NHelper::isSpaceNotNewline(text[static_cast<size_t>(pos)])) {
            ++pos;
            continue;
        }
        // Recorded before NextToken moves the position. The list grows in step with the tokens, so
        // a token's index also finds its place in the text.
        starts.push_back(pos);
        tokens.emplace_back(NextToken(text, pos));
    }
    if (tokens.empty())
        return std::make_shared<Token>(Token::BlankToken());

    // A function that fails says why itself.
    bool hasCall = false;
    // Has to run before the tokens are moved into Eval. Blanks make no tokens, so "f (1)" counts
    // as a call just like "f(1)". Writing i + 1 < size keeps the bound from wrapping.
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        hasCall = hasCall || (tokens[i] && tokens[i + 1] && tokens[i]->type == TokenType::IDENTIFIER &&
                              tokens[i + 1]->type == TokenType::PAREN_OPEN);

    std::shared_ptr<Token> result;
    // Unset names are logged as warnings only when the evaluation succeeds.
    if (Eval(result, std::move(tokens))) {
        for (const std::wstring& name : _unsetReads)
            CLogMgr::Log(CLogMgr::warning,
                         fmt::format(L"{}'{}' is not set; it reads as undefined", CLogMgr::ScriptLinePlace(), name));
        _unsetReads.clear();
        return result;
    }
    // Counted whether or not errors are reported, so a silent parse can be recognised as failed by
    // the counter.
    ++_failedParses;
    // The error names the unset variables.
    _unsetReads.clear();

    // Without reporting, the messages stay in the list until the next Parse clears it.
    if (reportErrors) {
        // A failure no step explained says where the reading stopped.
        if (!hasCall && std::all_of(_errors.begin(), _errors.end(), [](const std::wstring& e) { return e.empty(); })) {
            // An index past the last token means that the tokens ran out, so there is no text left
            // to quote.
            std::wstring where = _stoppedAt < starts.size()
                                     ? fmt::format(L"stopped reading at '{}'",
                                                   NHelper::trim(text.substr(static_cast<size_t>(starts[_stoppedAt]))))
                                     : std::wstring(L"stopped reading at its end");
            // Operators apply left to right, so the usual cause is a comparison beside && or ||.
            if (text.find(L"&&") != std::wstring::npos || text.find(L"||") != std::wstring::npos)
                where += L" (a comparison beside && or || needs its own parentheses)";
            AddError(std::move(where));
        }
        // The messages move into the report; the list keeps its (now empty) entries until the next Parse.
        std::wstring info;
        for (std::wstring& message : _errors) {
            if (message.empty())
                continue;
            // The separator goes in front of every message but the first, giving "a; b".
            info += info.empty() ? L"" : L"; ";
            info += std::move(message);
            message.clear();
        }
        ZAV_LOG_ERROR(L"invalid expression '{}': {}", NHelper::trim(text), info);
    }
    return std::make_shared<Token>(Token::InvalidToken());
}

// Reads one token that starts at pos and leaves pos just behind it. The caller has skipped blanks
// and made sure that pos is inside the text. At least one character is consumed each time, so the
// loop in Parse ends.
std::unique_ptr<Token> VarParser::NextToken(const std::wstring& text, int32_t& pos)
{
    const auto length = static_cast<int32_t>(text.size());
    const wchar_t c = text[static_cast<size_t>(pos)];
    const wchar_t next = pos + 1 < length ? text[static_cast<size_t>(pos) + 1] : L'\0';
    ++pos;

    // An operator of one character, or of two when the row's second character follows directly;
    // '<' and '>' have two such rows. A row without a second character is a lone mark.
    struct OperatorRow {
        wchar_t first;
        TokenType single;
        wchar_t second;
        TokenType pair;
    };
    static constexpr OperatorRow operators[] = {
        {L'!', TokenType::NOT, L'=', TokenType::NOT_EQUAL},
        {L'%', TokenType::MODULO, L'\0', TokenType::MODULO},
        {L'&', TokenType::BITAND, L'&', TokenType::AND},
        {L'(', TokenType::PAREN_OPEN, L'\0', TokenType::PAREN_OPEN},
        {L')', TokenType::PAREN_CLOSE, L'\0', TokenType::PAREN_CLOSE},
        {L'*', TokenType::MULTIPLY, L'*', TokenType::POWER},
        {L'+', TokenType::PLUS, L'\0', TokenType::PLUS},
        {L',', TokenType::COMMA, L'\0', TokenType::COMMA},
        {L'-', TokenType::MINUS, L'\0', TokenType::MINUS},
        {L'/', TokenType::DIVIDE, L'\0', TokenType::DIVIDE},
        {L'<', TokenType::LESS, L'<', TokenType::SHIFT_LEFT},
        {L'<', TokenType::LESS, L'=', TokenType::LESS_EQUAL},
        {L'=', TokenType::ASSIGN, L'=', TokenType::EQUAL},
        {L'>', TokenType::GREATER, L'>', TokenType::SHIFT_RIGHT},
        {L'>', TokenType::GREATER, L'=', TokenType::GREATER_EQUAL},
        {L'[', TokenType::BRACKET_OPEN, L'\0', TokenType::BRACKET_OPEN},
        {L']', TokenType::BRACKET_CLOSE, L'\0', TokenType::BRACKET_CLOSE},
        {L'|', TokenType::BITOR, L'|', TokenType::OR},
        {L'~', TokenType::BITNOT, L'\0', TokenType::BITNOT},
    };
    const OperatorRow* single = nullptr;
    // The search goes on after a first match because the pair may stand in a later row: for "<="
    // the "<<" row is only remembered, then the "<=" row matches. A "<" followed by neither falls
    // back to the remembered row as LESS.
    for (const OperatorRow& row : operators) {
        if (row.first != c)
            continue;
        // At the end of the text next is also '\0'. Without the first test a closing ")" would
        // match its own empty second character and push pos beyond the end.
        if (row.second != L'\0' && next == row.second) {
            ++pos;
            return MakeToken(row.pair, std::wstring{c, row.second});
        }
        if (!single)
            single = &row;
    }
    if (single)
        return MakeToken(single->single, std::wstring(1, c));

    // A sign is not part of the number: "-5" gives MINUS and then INTEGER 5.
    if (IsDecimalChar(c)) {
        std::wstring lexeme(1, c);
        auto takeDigits = [&] {
            while (pos < length && IsDecimalChar(text[static_cast<size_t>(pos)]))
                lexeme += text[static_cast<size_t>(pos++)];
        };
        takeDigits();
        bool isFloat = false;
        // One point at most is taken, so "1.2.3" gives FLOAT 1.2 and then the word ".3".
        if (pos < length && text[static_cast<size_t>(pos)] == L'.') {
            isFloat = true;
            lexeme += text[static_cast<size_t>(pos++)];
            takeDigits();
        }
        return MakeNumberToken(lexeme, isFloat);
    }

    if (c == L'"') {
        const int32_t start = pos;
        for (int32_t i = start; i < length; ++i) {
            // A quote behind a backslash does not end the string, and the backslash stays in the
            // content. Looking one back works even for the first character, where the opening
            // quote stands; this lets "" end at once as an empty string.
            if (text[static_cast<size_t>(i)] != L'"' || text[static_cast<size_t>(i) - 1] == L'\\')
                continue;
            std::wstring content = text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start));
            // The groups are evaluated now, before the rest of the enclosing text is read.
            if (CVarParserMgr::Exists())
                content = CVarParserMgr::GetInstance().EvaluateBrackets(content, true);
            // Counted in the source text and not in the content, whose length may have changed
            // when its groups were evaluated.
            pos = i + 1;
            return MakeToken(TokenType::STRING, L"\"" + content + L"\"");
        }
        // An unclosed string swallows the rest of the text, so its remains are not read as further
        // tokens.
        pos = length;
        return std::make_unique<Token>(Token::InvalidToken());
    }

    // The first character is taken untested. The word then runs to a blank or an operator
    // character, so "a.b" stays one word and "a+b" gives three tokens.
    std::wstring word(1, c);
    while (pos < length) {
        const wchar_t w = text[static_cast<size_t>(pos)];
        if (NHelper::isSpaceNotNewline(w) || IsOperatorChar(w))
            break;
        word += w;
        ++pos;
    }
    const TokenType type = KeywordType(word);
    return MakeToken(type, std::move(word));
}

TokenType VarParser::KeywordType(const std::wstring& word)
{
    // The match is exact in case: "True" is an ordinary identifier.
    static const std::map<std::wstring, TokenType> keywords = {
        {L"let", TokenType::LET},
        {L"true", TokenType::BTRUE},
        {L"false", TokenType::BFALSE},
        {L"undefined", TokenType::undefined},
    };
    const auto found = keywords.find(word);
    return found == keywords.end() ? TokenType::IDENTIFIER : found->second;
}

// An empty message may be added too; Parse treats it as no explanation and then reports where the
// reading stopped.
void VarParser::AddError(std::wstring message) { _errors.push_back(std::move(message)); }

void VarParser::ErrorInvalidInput() { _errors.emplace_back(L"invalid input"); }

bool VarParser::IsBoolToken(const Token& token)
{
    return token.type == TokenType::BTRUE || token.type == TokenType::BFALSE;
}

bool VarParser::IsBinaryOp(const Token& token)
{
    const auto n = static_cast<int32_t>(token.type);
    // The ranges rest on the numbering of TokenType, so a type added or moved there has to be
    // checked against them.
    return (n >= 11 && n <= 17) || (n >= 26 && n <= 30) || (n >= 32 && n <= 39);
}

bool VarParser::IsPrefixOp(const Token& token)
{
    const auto n = static_cast<int32_t>(token.type);
    // These numbers lie in the gap between the binary ranges 11 to 17 and 26 to 30, so no token
    // passes both tests.
    return n >= 18 && n <= 21;
}

bool VarParser::CanBePrefixOp(const Token& token)
{
    // NextToken gives the same MINUS for "a - b" and "-b", so this only says that a prefix reading
    // is possible; the token's position has to decide.
    switch (token.type) {
    case TokenType::PLUS:
    case TokenType::MINUS:
    case TokenType::NOT:
    case TokenType::BITNOT:
        return true;
    default:
        return false;
    }
}

bool VarParser::IsContainer(const Token& token)
{
    return token.type == TokenType::LIST || token.type == TokenType::HASH_MAP;
}

bool VarParser::IsStringOrNumber(const Token& token)
{
    return token.type == TokenType::STRING || token.type == TokenType::INTEGER || token.type == TokenType::FLOAT;
}

bool VarParser::IsOperatorChar(wchar_t c)
{
    // Must list the same characters as the first column of the table in NextToken. One missing
    // here would be swallowed by the word before it, so "a~b" would become one identifier if '~'
    // were left out.
    switch (c) {
    case L'!':
    case L'%':
    case L'&':
    case L'(':
    case L')':
    case L'*':
    case L'+':
    case L',':
    case L'-':
    case L'/':
    case L'<':
    case L'=':
    case L'>':
    case L'[':
    case L']':
    case L'|':
    case L'~':
        return true;
    default:
        return false;
    }
}

}  // namespace zav::Calc
