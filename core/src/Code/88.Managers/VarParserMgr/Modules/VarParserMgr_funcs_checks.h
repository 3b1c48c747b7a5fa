// Argument checks and results shared by the script functions: every function checks its arguments
// with these before it changes or loads anything, and fails with a new INVALID token.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/xchar.h>

#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/89.Misc/Helper.h"

namespace zav::FuncChecks {

using Args = std::deque<std::shared_ptr<Calc::Token>>;
using Calc::TokenType;

inline std::shared_ptr<Calc::Token> Invalid() { return std::make_shared<Calc::Token>(Calc::Token::InvalidToken()); }

inline std::shared_ptr<Calc::Token> InvalidInput(Calc::VarParser& parser)
{
    parser.ErrorInvalidInput();
    return Invalid();
}

inline std::shared_ptr<Calc::Token> Failed(Calc::VarParser& parser, std::wstring message)
{
    parser.AddError(std::move(message));
    return Invalid();
}

inline bool HasType(const Args& args, size_t i, TokenType type) { return i < args.size() && args[i]->type == type; }

inline bool IsNumber(const Args& args, size_t i) { return i < args.size() && args[i]->IsNumber(); }

inline bool IsString(const Calc::Token& token) { return token.type == TokenType::STRING; }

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
    return std::make_shared<Calc::Token>(TokenType::INTEGER, value);
}

inline std::shared_ptr<Calc::Token> MakeFloat(double value)
{
    return std::make_shared<Calc::Token>(TokenType::FLOAT, value);
}

// The list object behind a LIST argument, or null (also for a plain token that only says LIST).
inline Calc::ListToken* AsList(const Args& args, size_t i)
{
    return HasType(args, i, TokenType::LIST) ? dynamic_cast<Calc::ListToken*>(args[i].get()) : nullptr;
}

inline Calc::HashMapToken* AsHashMap(const Args& args, size_t i)
{
    return HasType(args, i, TokenType::HASH_MAP) ? dynamic_cast<Calc::HashMapToken*>(args[i].get()) : nullptr;
}

// Script values may not make one call build a larger list or more new values than this.
inline constexpr int64_t kMaxListElements = 1000000;

inline std::shared_ptr<Calc::Token> ListTooLarge(Calc::VarParser& parser, int64_t elements)
{
    return Failed(parser, fmt::format(L"list too large: {} elements (at most {})", elements, kMaxListElements));
}

// What copying a value would make: its values (containers and everything inside them, counted once
// per place, as a copy unshares them) and its container levels (Calc::kMaxNestingDepth at most can
// be copied). The walk stops as soon as either passes its bound, so a value shared many times over
// costs no more than the bound.
struct CopySize {
    int64_t values = 0;
    int32_t levels = 0;

    bool TooLarge() const { return values > kMaxListElements; }
    bool TooDeep() const { return levels > Calc::kMaxNestingDepth; }
};

inline void MeasureCopy(const Calc::Token& value, int32_t level, CopySize& size)
{
    ++size.values;
    const auto visit = [&](const std::shared_ptr<Calc::Token>& element) {
        if (size.TooLarge() || size.TooDeep())
            return false;
        if (element)
            MeasureCopy(*element, level + 1, size);
        return true;
    };
    if (const auto* list = dynamic_cast<const Calc::ListToken*>(&value)) {
        size.levels = std::max(size.levels, level);
        for (const auto& element : list->_content)
            if (!visit(element))
                return;
    } else if (const auto* map = dynamic_cast<const Calc::HashMapToken*>(&value)) {
        size.levels = std::max(size.levels, level);
        for (const auto& entry : map->_content)
            if (!visit(entry.second))
                return;
    }
}

inline CopySize MeasureCopy(const Calc::Token& value)
{
    CopySize size;
    MeasureCopy(value, 1, size);
    return size;
}

// Nothing (null) when the value can be copied `copies` times within the bounds; else the failure.
inline std::shared_ptr<Calc::Token> RefuseCopies(Calc::VarParser& parser, const Calc::Token& value, int64_t copies)
{
    const CopySize size = MeasureCopy(value);
    if (size.TooDeep())
        return Failed(parser, fmt::format(L"value nests deeper than {} levels", Calc::kMaxNestingDepth));
    if (size.values * copies > kMaxListElements)
        return ListTooLarge(parser, size.values * copies);
    return nullptr;
}

}  // namespace zav::FuncChecks
