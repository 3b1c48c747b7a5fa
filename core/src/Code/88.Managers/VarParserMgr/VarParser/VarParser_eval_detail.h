// Rules shared by the operations on values: the result type of arithmetic, the equality of "==" and
// "!=", and the key text of a hash-map index.
#pragma once

#include <memory>
#include <string>

#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"

namespace zav::Calc::EvalDetail {

// FLOAT when either operand is FLOAT, else INTEGER.
TokenType ArithmeticType(const Token& lhs, const Token& rhs);
// A new number token; an INTEGER that is not finite or leaves the 32-bit range is -2147483648.
std::shared_ptr<Token> MakeNumber(TokenType type, double value);
// Numbers by value; everything else by type and literal (so any two lists are equal).
bool OperatorEquals(const Token& lhs, const Token& rhs);
// A string index stands for its unquoted text, a number for its GetDebugString ("1", "1.500000").
std::wstring HashMapKeyText(const Token& index);

}  // namespace zav::Calc::EvalDetail
