// The tokenizer and Parse: which tokens a text reads as, and what Parse makes of odd texts.
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Code/89.Misc/Helper.h"
#include "Support/CheckCapture.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParserFixture.h"

namespace zav::Calc {
namespace {

using TT = TokenType;

// What the tokenizer made of one lexeme: its type, and its literal or (for numbers) its value.
struct Lexeme {
    TT type;
    std::wstring literal;
    double number = 0.0;
};

Lexeme Op(TT type, const wchar_t* literal) { return {type, literal}; }
Lexeme Word(const wchar_t* literal) { return {TT::IDENTIFIER, literal}; }
Lexeme Int(double value) { return {TT::INTEGER, L"", value}; }
Lexeme Float(double value) { return {TT::FLOAT, L"", value}; }

// The sequence Parse builds, without evaluating it.
std::vector<std::unique_ptr<Token>> Tokenize(const std::wstring& text)
{
    std::vector<std::unique_ptr<Token>> tokens;
    int32_t pos = 0;
    while (pos < static_cast<int32_t>(text.size())) {
        if (NHelper::isSpaceNotNewline(text[static_cast<size_t>(pos)])) {
            ++pos;
            continue;
        }
        tokens.push_back(VarParser::NextToken(text, pos));
    }
    return tokens;
}

struct LexCase {
    std::wstring text;
    std::vector<Lexeme> expected;
};

const std::wstring k400Digits(400, L'9');

TEST(VarParserTokenizeTest, ReadsLexemes)
{
    const LexCase cases[] = {
        LexCase{L"3 + 5", {Int(3), Op(TT::PLUS, L"+"), Int(5)}},
        LexCase{L"3+5.0", {Int(3), Op(TT::PLUS, L"+"), Float(5)}},
        // Only one point per number; the rest is a word.
        LexCase{L"1.2.3", {Float(1.2), Word(L".3")}},
        LexCase{L"3. 007 .5", {Float(3), Int(7), Word(L".5")}},
        // The tokenizer never joins a sign to a number.
        LexCase{L"(1 - -1 - -1)",
                {Op(TT::PAREN_OPEN, L"("), Int(1), Op(TT::MINUS, L"-"), Op(TT::MINUS, L"-"), Int(1),
                 Op(TT::MINUS, L"-"), Op(TT::MINUS, L"-"), Int(1), Op(TT::PAREN_CLOSE, L")")}},
        LexCase{L"(7 & (~(1 << 2)))",
                {Op(TT::PAREN_OPEN, L"("), Int(7), Op(TT::BITAND, L"&"), Op(TT::PAREN_OPEN, L"("),
                 Op(TT::BITNOT, L"~"), Op(TT::PAREN_OPEN, L"("), Int(1), Op(TT::SHIFT_LEFT, L"<<"), Int(2),
                 Op(TT::PAREN_CLOSE, L")"), Op(TT::PAREN_CLOSE, L")"), Op(TT::PAREN_CLOSE, L")")}},
        // No lexeme of three characters; a blank splits a pair.
        LexCase{L"a!==b", {Word(L"a"), Op(TT::NOT_EQUAL, L"!="), Op(TT::ASSIGN, L"="), Word(L"b")}},
        LexCase{L"a<=b a=<b",
                {Word(L"a"), Op(TT::LESS_EQUAL, L"<="), Word(L"b"), Word(L"a"), Op(TT::ASSIGN, L"="),
                 Op(TT::LESS, L"<"), Word(L"b")}},
        LexCase{L"=== <<= < = >>>=",
                {Op(TT::EQUAL, L"=="), Op(TT::ASSIGN, L"="), Op(TT::SHIFT_LEFT, L"<<"), Op(TT::ASSIGN, L"="),
                 Op(TT::LESS, L"<"), Op(TT::ASSIGN, L"="), Op(TT::SHIFT_RIGHT, L">>"),
                 Op(TT::GREATER_EQUAL, L">=")}},
        LexCase{L"||| && & ** * % / , [ ] !",
                {Op(TT::OR, L"||"), Op(TT::BITOR, L"|"), Op(TT::AND, L"&&"), Op(TT::BITAND, L"&"),
                 Op(TT::POWER, L"**"), Op(TT::MULTIPLY, L"*"), Op(TT::MODULO, L"%"), Op(TT::DIVIDE, L"/"),
                 Op(TT::COMMA, L","), Op(TT::BRACKET_OPEN, L"["), Op(TT::BRACKET_CLOSE, L"]"),
                 Op(TT::NOT, L"!")}},
        // Line breaks are ordinary characters; a tab separates.
        LexCase{L"ab\ncd ef\tgh", {Word(L"ab\ncd"), Word(L"ef"), Word(L"gh")}},
        LexCase{L"1e5 0x10", {Int(1), Word(L"e5"), Int(0), Word(L"x10")}},
        // ASCII digits only: full-width digits belong to words.
        LexCase{L"\uFF11\uFF12 a\uFF13", {Word(L"\uFF11\uFF12"), Word(L"a\uFF13")}},
        LexCase{L"asdf == undefined True let true false zeMath::sin a.b",
                {Word(L"asdf"), Op(TT::EQUAL, L"=="), Op(TT::undefined, L"undefined"), Word(L"True"),
                 Op(TT::LET, L"let"), Op(TT::BTRUE, L"true"), Op(TT::BFALSE, L"false"), Word(L"zeMath::sin"),
                 Word(L"a.b")}},
        // Quotes: kept in the literal, backslash-quote pairs included; a word runs through a quote.
        LexCase{L"\"\" \"asdf2\" \"a\\\"b\" x\"y",
                {Op(TT::STRING, L"\"\""), Op(TT::STRING, L"\"asdf2\""), Op(TT::STRING, L"\"a\\\"b\""),
                 Word(L"x\"y")}},
        LexCase{L"\"abc", {Op(TT::INVALID, L"invalid")}},
        LexCase{L"\"abc\\\"", {Op(TT::INVALID, L"invalid")}},
        // Beyond 32 bits an integer keeps its value as a FLOAT; beyond a double it does not convert.
        LexCase{L"3000000000 2147483647", {Float(3000000000.0), Int(2147483647)}},
        LexCase{k400Digits + L" 1", {Op(TT::INVALID, L"invalid"), Int(1)}},
        LexCase{L"zeMin(a[1], -2.5)",
                {Word(L"zeMin"), Op(TT::PAREN_OPEN, L"("), Word(L"a"), Op(TT::BRACKET_OPEN, L"["), Int(1),
                 Op(TT::BRACKET_CLOSE, L"]"), Op(TT::COMMA, L","), Op(TT::MINUS, L"-"), Float(2.5),
                 Op(TT::PAREN_CLOSE, L")")}}
    };
    for (const LexCase& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.text));
        const auto tokens = Tokenize(c.text);
        ASSERT_EQ(tokens.size(), c.expected.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            SCOPED_TRACE("token " + std::to_string(i));
            EXPECT_EQ(tokens[i]->type, c.expected[i].type);
            EXPECT_EQ(tokens[i]->literal, c.expected[i].literal);
            EXPECT_EQ(tokens[i]->number, c.expected[i].number);
            EXPECT_TRUE(tokens[i]->identifier.empty());
        }
    }
}

class VarParserParseTest : public Testing::VarParserFixture {};

TEST_F(VarParserParseTest, EvaluatesWhatItReads)
{
    struct Case {
        const wchar_t* text;
        TT type;
        double number;
    };
    const Case cases[] = {
        {L"3 + 5", TT::INTEGER, 8},
        {L"3 + 5.0", TT::FLOAT, 8},
        {L"3+ zeDevTestFunction(3 + 5 * 5, 50)", TT::INTEGER, 43},
        {L"(1 - -1 - -1)", TT::INTEGER, 3},
        {L"(7 & (~(1 << 2)))", TT::INTEGER, 3},
        {L"3000000000", TT::FLOAT, 3000000000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.text));
        const auto value = parser().Parse(c.text, true);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->number, c.number);
    }
}

TEST_F(VarParserParseTest, NothingToReadIsBlank)
{
    Testing::CheckCapture capture;
    for (const wchar_t* text : {L"", L"   ", L" \t \t"})
        EXPECT_EQ(parser().Parse(text, true)->type, TT::BLANK) << NHelper::ws2s(text);
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(VarParserParseTest, SpecialValuesAreInvalidWithoutReport)
{
    Testing::CheckCapture capture;
    // One value alone evaluates fine, so these are results, not failures.
    EXPECT_EQ(parser().Parse(L"\"never closed", true)->type, TT::INVALID);
    EXPECT_EQ(parser().Parse(k400Digits, true)->type, TT::INVALID);
    EXPECT_EQ(capture.Count("invalid expression"), 0);
    EXPECT_EQ(capture.Checks(), 0);
}

TEST_F(VarParserParseTest, QuotedStringExpandsItsBracesWhileRead)
{
    const auto value = parser().Parse(L"\"{{x}} and {{name}}\" + \"!\"", true);
    ASSERT_EQ(value->type, TT::STRING);
    EXPECT_EQ(value->literal, L"\"100 and fufu!\"");
}

TEST_F(VarParserParseTest, FailureReportCarriesTheErrorList)
{
    SetUserVar(L"a", ListVar(L"a", {5, 6}));
    Testing::CheckCapture capture;

    EXPECT_EQ(parser().Parse(L"a[2] ", true)->type, TT::INVALID);
    EXPECT_EQ(capture.Count("invalid expression 'a[2]': index: '2' out of range: [0, 1]\n("), 1)
        << capture.Text();
    EXPECT_EQ(capture.Count("Parse)"), 1);
    // The messages went into the report; the entries stay until the next Parse.
    ASSERT_EQ(parser().GetErrors().size(), 1u);
    EXPECT_EQ(parser().GetErrors()[0], L"");

    capture.Clear();
    EXPECT_EQ(parser().Parse(L"a[2]", false)->type, TT::INVALID);
    EXPECT_EQ(capture.Count("invalid expression"), 0);
    ASSERT_EQ(parser().GetErrors().size(), 1u);
    EXPECT_EQ(parser().GetErrors()[0], L"index: '2' out of range: [0, 1]");

    // No step explained "3 5": the report says where the reading stopped.
    capture.Clear();
    EXPECT_EQ(parser().Parse(L"3 5", true)->type, TT::INVALID);
    EXPECT_EQ(capture.Count("invalid expression '3 5': stopped reading at its end\n("), 1) << capture.Text();
    EXPECT_EQ(capture.Checks(), 0);
}

}  // namespace
}  // namespace zav::Calc
