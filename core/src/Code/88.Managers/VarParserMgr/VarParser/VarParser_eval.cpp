// The evaluator: one left-to-right scan with a queue of operators and a queue of values per group.
#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav::Calc {

namespace {

std::shared_ptr<Token> NewInvalid() { return std::make_shared<Token>(Token::InvalidToken()); }

TokenType PrefixTypeOf(TokenType type)
{
    switch (type) {
    case TokenType::PLUS:
        return TokenType::PREFIX_PLUS;
    case TokenType::MINUS:
        return TokenType::PREFIX_MINUS;
    case TokenType::NOT:
        return TokenType::PREFIX_NOT;
    default:
        return TokenType::PREFIX_BITNOT;
    }
}

}  // namespace

bool VarParser::Eval(std::shared_ptr<Token>& res, TokenList&& tokensIn)
{
    TokenList tokens = std::move(tokensIn);
    OpQueue ops;
    ValueQueue values;
    std::vector<OpQueue> opStack;
    std::vector<ValueQueue> valueStack;

    auto openGroup = [&] {
        opStack.push_back(std::move(ops));
        valueStack.push_back(std::move(values));
        ops.clear();
        values.clear();
    };
    // A closing mark with no group open fails the expression.
    auto closeGroup = [&] {
        if (opStack.empty() || valueStack.empty()) {
            res = NewInvalid();
            return false;
        }
        ops = std::move(opStack.back());
        values = std::move(valueStack.back());
        opStack.pop_back();
        valueStack.pop_back();
        values.push_back(res);
        return true;
    };
    // The outcome of one evaluation step into res: a failed step leaves an invalid result, and one
    // that claims success must have left a value.
    auto settled = [&](bool ok) {
        if (!ok) {
            res = NewInvalid();
            return false;
        }
        if (!res) {
            CHECK(res);
            return false;
        }
        return true;
    };

    res = std::make_shared<Token>(Token::BlankToken());
    const size_t n = tokens.size();
    for (size_t i = 0; i < n; ++i) {
        _stoppedAt = i;
        if (!tokens[i]) {
            res = NewInvalid();
            return false;
        }
        Token& token = *tokens[i];
        switch (token.type) {
        case TokenType::COMMA:
            ops.push_back(token);
            break;

        case TokenType::PAREN_OPEN:
            if (i > 0 && tokens[i - 1]->type == TokenType::IDENTIFIER) {
                // The name scanned one step earlier opens a call instead of being a value.
                if (!values.empty())
                    values.pop_back();
                openGroup();
                tokens[i - 1]->type = TokenType::FUNCTION;
                values.push_back(std::make_shared<Token>(*tokens[i - 1]));
            } else {
                openGroup();
            }
            break;

        case TokenType::PAREN_CLOSE:
            if (!settled(EvalOp(res, ops, values)) || !closeGroup())
                return false;
            break;

        case TokenType::BRACKET_OPEN: {
            if (values.empty()) {
                res = NewInvalid();
                return false;
            }
            std::shared_ptr<Token> container = values.back();
            values.pop_back();
            if (container && container->type == TokenType::IDENTIFIER)
                ResolveIdentifier(container, container->literal, false);
            if (!container || !IsContainer(*container)) {
                res = NewInvalid();
                return false;
            }
            openGroup();
            values.push_back(std::move(container));
            break;
        }

        case TokenType::BRACKET_CLOSE:
            // The inside of the brackets is one operand: its operators are dropped unevaluated.
            if (!settled(EvalIndexOp(res, values)) || !closeGroup())
                return false;
            break;

        default:
            if (CanBePrefixOp(token) && i + 1 < n &&
                (values.empty() || (values.size() == 1 && values.front() && values.front()->type == TokenType::FUNCTION) ||
                 (i > 0 && (IsBinaryOp(*tokens[i - 1]) || tokens[i - 1]->type == TokenType::COMMA)))) {
                // Later tokens that look back see a prefix operator, which is no binary one.
                token.type = PrefixTypeOf(token.type);
                ops.push_back(token);
            } else if (token.type == TokenType::AND) {
                // Everything pending in this group is settled first; false ends the whole expression,
                // enclosing groups included. Scripts rely on that.
                if (!settled(EvalOp(res, ops, values)))
                    return false;
                if (res->type == TokenType::BTRUE) {
                    values.push_back(res);
                    ops.push_back(token);
                } else if (res->type == TokenType::BFALSE) {
                    res = std::make_shared<Token>(Token::FalseToken());
                    return true;
                } else {
                    res = NewInvalid();
                    return false;
                }
            } else if (IsBinaryOp(token)) {
                ops.push_back(token);
            } else {
                values.push_back(std::shared_ptr<Token>(token.Clone()));
            }
            break;
        }
    }

    // Groups still open are dropped: the innermost one is the result.
    _stoppedAt = n;
    return settled(EvalOp(res, ops, values));
}

bool VarParser::EvalOp(std::shared_ptr<Token>& res, OpQueue& opsIn, ValueQueue& valuesIn)
{
    res = NewInvalid();
    OpQueue ops = std::move(opsIn);
    ValueQueue values = std::move(valuesIn);
    opsIn.clear();
    valuesIn.clear();
    for (const std::shared_ptr<Token>& val : values) {
        if (!val) {
            CHECK(val);
            return false;
        }
    }

    bool isCall = false;
    std::wstring functionName;
    if (!values.empty() && values.front()->type == TokenType::FUNCTION) {
        isCall = true;
        functionName = values.front()->literal;
        values.pop_front();
    }

    if (ops.empty()) {
        if (isCall)
            return EvalFunctionOp(res, functionName, ArgList(values.begin(), values.end()));
        if (values.size() == 1) {
            if (values.front()->type == TokenType::IDENTIFIER)
                ResolveIdentifier(res, values.front()->literal, false);
            else
                res = values.front();
            return true;
        }
        if (values.empty()) {
            res = std::make_shared<Token>(Token::BlankToken());
            return true;
        }
        if (!(IsContainer(*values.front()) && values.size() >= 3))
            ZAV_LOG(L"invalid expression: no ops, but 2+ values");
        return false;
    }

    auto resolve = [this](std::shared_ptr<Token>& value) {
        if (value->type == TokenType::IDENTIFIER)
            ResolveIdentifier(value, value->literal, false);
    };

    ArgList args;
    while (!ops.empty()) {
        const Token op = std::move(ops.front());
        ops.pop_front();

        if (op.type == TokenType::COMMA) {
            if (values.empty())
                return false;
            args.push_back(std::move(values.front()));
            values.pop_front();
            continue;
        }

        if (IsPrefixOp(op)) {
            if (values.empty())
                return false;
            std::shared_ptr<Token> operand = std::move(values.front());
            values.pop_front();
            resolve(operand);
            std::shared_ptr<Token> result;
            if (!EvalPrefixOp(result, op, operand))
                return false;
            values.push_front(std::move(result));
            continue;
        }

        if (values.size() < 2) {
            ZAV_LOG(L"invalid expression: lack of values");
            return false;
        }
        std::shared_ptr<Token> lhs = std::move(values.front());
        values.pop_front();
        std::shared_ptr<Token> rhs = std::move(values.front());
        values.pop_front();
        const std::wstring lhsName = lhs->type == TokenType::IDENTIFIER ? lhs->literal : std::wstring();
        const std::wstring rhsName = rhs->type == TokenType::IDENTIFIER ? rhs->literal : std::wstring();
        resolve(lhs);
        resolve(rhs);
        // An unset variable compares as undefined. Against undefined that asks whether it exists, which
        // is no mistake; against anything else it is worth one warning.
        if (op.type == TokenType::EQUAL || op.type == TokenType::NOT_EQUAL) {
            if (!lhsName.empty() && lhs->type == TokenType::undefined)
                NoteUnsetCompared(lhsName, rhs->type != TokenType::undefined);
            if (!rhsName.empty() && rhs->type == TokenType::undefined)
                NoteUnsetCompared(rhsName, lhs->type != TokenType::undefined);
        }
        // A prefix operator right after a binary one belongs to the right operand.
        if (!ops.empty() && IsPrefixOp(ops.front())) {
            const Token prefix = std::move(ops.front());
            ops.pop_front();
            std::shared_ptr<Token> result;
            if (!EvalPrefixOp(result, prefix, rhs))
                return false;
            rhs = std::move(result);
        }
        std::shared_ptr<Token> result;
        if (!EvalInfixOp(result, lhs, op, rhs))
            return false;
        values.push_front(std::move(result));
    }

    if (values.size() != 1)
        return false;
    if (isCall) {
        args.push_back(std::move(values.front()));
        return EvalFunctionOp(res, functionName, std::move(args));
    }
    res = std::move(values.front());
    return true;
}

std::shared_ptr<Token>& VarParser::ResolveIdentifier(std::shared_ptr<Token>& out, const std::wstring& name,
                                                     bool forModification)
{
    // Quietly: the expression's one line about an unset variable is its error or Parse's warning.
    std::shared_ptr<Token> value;
    if (CVarParserMgr::Exists())
        value = CVarParserMgr::GetInstance().LookUpVariable(name, forModification, false);
    if (!value)
        value = std::make_shared<Token>(Token::UndefinedToken());
    // The name may live in the token that out still holds: use it before out changes.
    if (value->type == TokenType::undefined) {
        AddError(fmt::format(L"unknown variable '{}'", name));
        _unsetReads.push_back(name);
    }
    out = std::move(value);
    return out;
}

void VarParser::NoteUnsetCompared(const std::wstring& name, bool warn)
{
    const auto unset = std::find(_unsetReads.begin(), _unsetReads.end(), name);
    if (unset == _unsetReads.end())
        return;
    _unsetReads.erase(unset);
    const std::wstring note = fmt::format(L"unknown variable '{}'", name);
    const auto it = std::find(_errors.begin(), _errors.end(), note);
    if (it != _errors.end())
        it->clear();
    if (warn)
        CLogMgr::Log(CLogMgr::warning,
                     fmt::format(L"{}'{}' is not set; it compares as undefined", CLogMgr::ScriptLinePlace(), name));
}

}  // namespace zav::Calc
