// Argument checks and result tokens shared by the script functions.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/89.Misc/Helper.h"

namespace zav::ScriptArgs {

using Args = std::deque<std::shared_ptr<Calc::Token>>;

inline bool IsString(const Calc::Token& token) { return token.type == Calc::TokenType::STRING; }

// Exactly that many arguments, all numbers.
inline bool AreNumbers(const Args& args, size_t count)
{
    if (args.size() != count)
        return false;
    for (const auto& arg : args)
        if (!arg->IsNumber())
            return false;
    return true;
}

// A number cut toward zero to 32 bits (NaN and out of range give the lowest value).
inline std::int32_t ToInt32(const Calc::Token& token) { return NHelper::DoubleToInt32(token.number); }

inline std::shared_ptr<Calc::Token> Invalid() { return std::make_shared<Calc::Token>(Calc::Token::InvalidToken()); }

// "invalid input" in the parser's errors, and the INVALID token.
inline std::shared_ptr<Calc::Token> RefuseInput(Calc::VarParser& parser)
{
    parser.ErrorInvalidInput();
    return Invalid();
}

inline std::shared_ptr<Calc::Token> MakeString(std::wstring_view text)
{
    return std::make_shared<Calc::Token>(Calc::Token::StringToken(text));
}

inline std::shared_ptr<Calc::Token> MakeBool(bool flag)
{
    return std::make_shared<Calc::Token>(Calc::Token::BoolToken(flag));
}

inline std::shared_ptr<Calc::Token> MakeInteger(double value)
{
    return std::make_shared<Calc::Token>(Calc::TokenType::INTEGER, value);
}

inline std::shared_ptr<Calc::Token> MakeFloat(double value)
{
    return std::make_shared<Calc::Token>(Calc::TokenType::FLOAT, value);
}

}  // namespace zav::ScriptArgs
