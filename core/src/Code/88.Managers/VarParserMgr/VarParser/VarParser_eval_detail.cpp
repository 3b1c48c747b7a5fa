// The operations on values: prefix and binary operators, indexing and script-function calls.
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_eval_detail.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::Calc {

namespace EvalDetail {

TokenType ArithmeticType(const Token& lhs, const Token& rhs)
{
    return lhs.type == TokenType::FLOAT || rhs.type == TokenType::FLOAT ? TokenType::FLOAT : TokenType::INTEGER;
}

std::shared_ptr<Token> MakeNumber(TokenType type, double value) { return std::make_shared<Token>(type, value); }

bool OperatorEquals(const Token& lhs, const Token& rhs)
{
    if (lhs.IsNumber() && rhs.IsNumber())
        return lhs.number == rhs.number;
    return lhs.type == rhs.type && lhs.literal == rhs.literal;
}

std::wstring HashMapKeyText(const Token& index)
{
    if (index.type == TokenType::STRING)
        return NHelper::RemoveQuotes(index.literal);
    return index.GetDebugString();
}

}  // namespace EvalDetail

namespace {

int32_t Int32Of(const Token& token) { return NHelper::DoubleToInt32(token.number); }

std::shared_ptr<Token> NewInteger(int32_t value)
{
    return std::make_shared<Token>(TokenType::INTEGER, static_cast<double>(value));
}

std::shared_ptr<Token> NewBool(bool flag) { return std::make_shared<Token>(Token::BoolToken(flag)); }

}  // namespace

bool VarParser::EvalPrefixOp(std::shared_ptr<Token>& result, const Token& op, const std::shared_ptr<Token>& val_)
{
    if (!val_) {
        CHECK(val_);
        return false;
    }
    const Token& val = *val_;
    switch (op.type) {
    case TokenType::PREFIX_PLUS:
        if (!val.IsNumber())
            return false;
        result = std::shared_ptr<Token>(val.Clone());
        return true;
    case TokenType::PREFIX_MINUS:
        if (!val.IsNumber())
            return false;
        result = EvalDetail::MakeNumber(val.type, -val.number);
        return true;
    case TokenType::PREFIX_NOT:
        if (!IsBoolToken(val))
            return false;
        result = NewBool(val.type == TokenType::BFALSE);
        return true;
    case TokenType::PREFIX_BITNOT:
        if (val.type != TokenType::INTEGER)
            return false;
        result = NewInteger(~Int32Of(val));
        return true;
    default:
        return false;
    }
}

bool VarParser::EvalInfixOp(std::shared_ptr<Token>& result, const std::shared_ptr<Token>& lhs_, const Token& op,
                            const std::shared_ptr<Token>& rhs_)
{
    if (!(lhs_ && rhs_)) {
        CHECK(lhs_ && rhs_);
        return false;
    }
    const Token& lhs = *lhs_;
    const Token& rhs = *rhs_;
    const bool numbers = lhs.IsNumber() && rhs.IsNumber();
    const bool integers = lhs.type == TokenType::INTEGER && rhs.type == TokenType::INTEGER;
    const TokenType arithmetic = EvalDetail::ArithmeticType(lhs, rhs);
    const double l = lhs.number;
    const double r = rhs.number;

    switch (op.type) {
    case TokenType::PLUS:
        if (numbers) {
            result = EvalDetail::MakeNumber(arithmetic, l + r);
            return true;
        }
        if (lhs.type == TokenType::STRING && rhs.type == TokenType::STRING) {
            // Both literals carry their quotes: drop the inner pair.
            std::wstring joined = lhs.literal.substr(0, lhs.literal.empty() ? 0 : lhs.literal.size() - 1);
            joined += rhs.literal.empty() ? std::wstring() : rhs.literal.substr(1);
            auto token = std::make_shared<Token>();
            token->type = TokenType::STRING;
            token->literal = std::move(joined);
            result = std::move(token);
            return true;
        }
        return false;
    case TokenType::MINUS:
        if (!numbers)
            return false;
        result = EvalDetail::MakeNumber(arithmetic, l - r);
        return true;
    case TokenType::MULTIPLY:
        if (!numbers)
            return false;
        result = EvalDetail::MakeNumber(arithmetic, l * r);
        return true;
    case TokenType::DIVIDE:
        // No zero test: a FLOAT follows IEEE 754, an INTEGER becomes -2147483648.
        if (!numbers)
            return false;
        result = EvalDetail::MakeNumber(arithmetic, l / r);
        return true;
    case TokenType::MODULO:
        if (!numbers)
            return false;
        result = EvalDetail::MakeNumber(arithmetic, std::fmod(l, r));
        return true;
    case TokenType::POWER:
        if (!numbers)
            return false;
        result = EvalDetail::MakeNumber(arithmetic, std::pow(l, r));
        return true;
    case TokenType::LESS:
    case TokenType::GREATER:
    case TokenType::LESS_EQUAL:
    case TokenType::GREATER_EQUAL: {
        if (!numbers)
            return false;
        bool flag = false;
        if (op.type == TokenType::LESS)
            flag = l < r;
        else if (op.type == TokenType::GREATER)
            flag = l > r;
        else if (op.type == TokenType::LESS_EQUAL)
            flag = l <= r;
        else
            flag = l >= r;
        result = NewBool(flag);
        return true;
    }
    case TokenType::BITOR:
    case TokenType::BITAND:
    case TokenType::SHIFT_LEFT:
    case TokenType::SHIFT_RIGHT: {
        if (!integers)
            return false;
        const int32_t a = Int32Of(lhs);
        const int32_t b = Int32Of(rhs);
        // Only the low five bits of the count matter; the shift works on the 32-bit pattern.
        const int32_t count = b & 31;
        int32_t value = 0;
        if (op.type == TokenType::BITOR)
            value = a | b;
        else if (op.type == TokenType::BITAND)
            value = a & b;
        else if (op.type == TokenType::SHIFT_LEFT)
            value = static_cast<int32_t>(static_cast<uint32_t>(a) << count);
        else
            value = a >> count;
        result = NewInteger(value);
        return true;
    }
    case TokenType::OR:
        if (!IsBoolToken(lhs) || !IsBoolToken(rhs))
            return false;
        result = NewBool(lhs.type == TokenType::BTRUE || rhs.type == TokenType::BTRUE);
        return true;
    case TokenType::AND:
        if (!IsBoolToken(lhs) || !IsBoolToken(rhs))
            return false;
        result = NewBool(lhs.type == TokenType::BTRUE && rhs.type == TokenType::BTRUE);
        return true;
    case TokenType::EQUAL:
        result = NewBool(EvalDetail::OperatorEquals(lhs, rhs));
        return true;
    case TokenType::NOT_EQUAL:
        result = NewBool(!EvalDetail::OperatorEquals(lhs, rhs));
        return true;
    default:
        // "=" and "!" between two operands among them: assignment belongs to the variable commands.
        return false;
    }
}

bool VarParser::EvalIndexOp(std::shared_ptr<Token>& result, ValueQueue& valuesIn)
{
    ValueQueue values = std::move(valuesIn);
    valuesIn.clear();
    if (values.size() != 2 || !values[0] || !values[1] || !IsContainer(*values[0]))
        return false;

    const std::shared_ptr<Token>& container = values[0];
    std::shared_ptr<Token> index = values[1];
    if (index->type == TokenType::IDENTIFIER)
        ResolveIdentifier(index, index->literal, false);

    if (container->type == TokenType::HASH_MAP) {
        const auto* map = dynamic_cast<const HashMapToken*>(container.get());
        if (!map || !IsStringOrNumber(*index))
            return false;
        const auto found = map->_content.find(EvalDetail::HashMapKeyText(*index));
        if (found != map->_content.end() && found->second)
            result = found->second;
        else
            result = std::make_shared<Token>(Token::UndefinedToken());
        return true;
    }

    const auto* list = dynamic_cast<const ListToken*>(container.get());
    if (!list || !index->IsNumber())
        return false;
    const int32_t position = Int32Of(*index);
    const auto count = static_cast<int64_t>(list->_content.size());
    if (position >= 0 && position < count && list->_content[static_cast<size_t>(position)]) {
        result = list->_content[static_cast<size_t>(position)];
        return true;
    }
    if (count == 0)
        AddError(fmt::format(L"index: '{}' out of range. list empty", position));
    else if (position < 0 || position >= count)
        AddError(fmt::format(L"index: '{}' out of range: [0, {}]", position, count - 1));
    return false;
}

bool VarParser::EvalFunctionOp(std::shared_ptr<Token>& res, const std::wstring& name, ArgList args)
{
    res.reset();
    if (CVarParserMgr::Exists())
        res = CVarParserMgr::GetInstance().getFunctionEval(name, std::move(args));
    if (!res) {
        CHECK(res);
        return false;
    }
    // A function answering undefined or INVALID fails the expression.
    return static_cast<int32_t>(res->type) >= static_cast<int32_t>(TokenType::BLANK);
}

}  // namespace zav::Calc
