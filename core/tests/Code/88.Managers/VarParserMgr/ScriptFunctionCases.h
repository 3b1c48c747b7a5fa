// Tables of script-function calls evaluated through the expression parser: each case names the
// expression, the type of its value and the value as text (numbers in their shortest exact form).
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <gtest/gtest.h>

#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::Testing {

// Short names for the value types of the tables.
inline constexpr Calc::TokenType kInt = Calc::TokenType::INTEGER;
inline constexpr Calc::TokenType kFloat = Calc::TokenType::FLOAT;
inline constexpr Calc::TokenType kString = Calc::TokenType::STRING;
inline constexpr Calc::TokenType kInvalid = Calc::TokenType::INVALID;
inline constexpr Calc::TokenType kTrue = Calc::TokenType::BTRUE;
inline constexpr Calc::TokenType kFalse = Calc::TokenType::BFALSE;

struct FunctionCase {
    std::wstring expression;
    Calc::TokenType type;
    std::wstring shown;
};

// A number as its shortest exact text ("0.9999999776482582"), a STRING as its text, a list as its
// elements between brackets, anything else as its literal.
inline std::wstring Shown(const Calc::Token& token)
{
    if (token.IsNumber())
        return std::isnan(token.number) ? L"nan" : fmt::format(L"{}", token.number);
    if (token.type == Calc::TokenType::LIST) {
        std::wstring text = L"[";
        for (const auto& element : static_cast<const Calc::ListToken&>(token)._content)
            text += (text.size() > 1 ? L", " : L"") + Shown(*element);
        return text + L"]";
    }
    if (token.type == Calc::TokenType::STRING)
        return token.GetDebugString();
    return token.literal;
}

inline bool HasError(const std::wstring& message)
{
    const auto& errors = CVarParserMgr::GetInstance().GetVarParser()->GetErrors();
    return std::find(errors.begin(), errors.end(), message) != errors.end();
}

inline std::shared_ptr<Calc::Token> Evaluate(const std::wstring& expression)
{
    return CVarParserMgr::GetInstance().GetVarParser()->Parse(expression, false);
}

// Every case evaluated in order; a refused call (INVALID) must also have said "invalid input".
inline void ExpectCases(const std::vector<FunctionCase>& cases)
{
    for (const FunctionCase& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.expression));
        const auto value = Evaluate(c.expression);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, c.type) << NHelper::ws2s(value->TypeToString());
        EXPECT_EQ(NHelper::ws2s(Shown(*value)), NHelper::ws2s(c.shown));
        if (c.type == Calc::TokenType::INVALID) {
            EXPECT_TRUE(HasError(L"invalid input"));
        }
    }
}

}  // namespace zav::Testing
