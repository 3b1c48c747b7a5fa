// The "vnvar" save form: what a variable writes, and how defensively a (possibly edited) element is
// read back.
#include "Code/88.Managers/VarParserMgr/VNVar_save.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>
#include <string>

#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Console.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Calc::TokenType;

using Captured = Testing::CheckCapture;

std::shared_ptr<Calc::Token> Float(double v) { return std::make_shared<Calc::Token>(TokenType::FLOAT, v); }
std::shared_ptr<Calc::Token> Int(double v) { return std::make_shared<Calc::Token>(TokenType::INTEGER, v); }
// StringToken adds the quotes that belong to a string's literal, so x is saved as &quot;x&quot;.
std::shared_ptr<Calc::Token> Str(const wchar_t* text)
{
    return std::make_shared<Calc::Token>(Calc::Token::StringToken(text));
}

// Raw format with no indent writes neither line breaks nor padding, so a test can compare the
// whole element with one string.
std::string Xml(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// The variable read from the document's first element.
VNVar Read(const std::string& xml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    // The document is destroyed when this function returns, so the variable has to own everything
    // it took from the nodes.
    return VNVar::CreateFromData(doc.first_child());
}

// Recognises what a refused read returns. The literal matters here: a readable value of undefined
// type with an empty literal has the same type, but it is not the default variable.
bool IsDefaultVariable(const VNVar& var)
{
    return var.range == VNVarRange::TEMP_LOCAL && var.value && var.value->type == TokenType::undefined &&
           var.value->literal == L"undefined" && var.created_at.empty();
}

// A "value" element of the given type and number with empty texts.
std::string Value(int type, const std::string& number = "0", const std::string& inner = "")
{
    return "<value type=\"" + std::to_string(type) + "\" literal=\"\" number=\"" + number + "\" identifier=\"\">" +
           inner + "</value>";
}

// The range 2 (DATA) and the created_at "c" both differ from those of a default variable, so
// anything left over from a refused read makes IsDefaultVariable fail.
std::string VarOf(const std::string& value, int range = 2)
{
    return "<vnvar name=\"v\" range=\"" + std::to_string(range) + "\" created_at=\"c\">" + value + "</vnvar>";
}

// Covers both container kinds, nesting and an empty container in one value, then reads the element
// back. Saving and reading have to agree on this exact text, attribute order included.
TEST(VNVarSaveTest, AListOfAFloatAMapAndAnEmptyListIsWrittenInTheFixedFormAndReadBackEqual)
{
    auto map = std::make_shared<Calc::HashMapToken>();
    map->_content[L"k"] = Str(L"x");
    auto list = std::make_shared<Calc::ListToken>();
    list->_content = {Float(0.1), map, std::make_shared<Calc::ListToken>()};
    VNVar var;
    var.range = VNVarRange::DATA;
    var.value = list;
    var.created_at = L"main.txt:4";

    Captured captured;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Variables");
    ASSERT_TRUE(var.SaveObjToData(root, L"inventory"));
    // The type attribute holds the numeric token type: here 5 for a FLOAT, 6 for a STRING, 9 for a
    // list and 10 for a map. The empty list still writes its empty list_content, because a list
    // element without that child is refused when read.
    EXPECT_EQ(Xml(root.first_child()),
              "<vnvar name=\"inventory\" range=\"2\" created_at=\"main.txt:4\">"
              "<value type=\"9\" literal=\"LIST__zav_temporary__\" number=\"0\" identifier=\"\"><list_content>"
              "<value type=\"5\" literal=\"\" number=\"0.10000000000000001\" identifier=\"\"/>"
              "<value type=\"10\" literal=\"HASH_MAP__zav_temporary__\" number=\"0\" identifier=\"\">"
              "<hashmap_content><pair name=\"k\">"
              "<value type=\"6\" literal=\"&quot;x&quot;\" number=\"0\" identifier=\"\"/>"
              "</pair></hashmap_content></value>"
              "<value type=\"9\" literal=\"LIST__zav_temporary__\" number=\"0\" identifier=\"\"><list_content/>"
              "</value></list_content></value></vnvar>");

    const VNVar back = VNVar::CreateFromData(root.first_child());
    EXPECT_TRUE(back == var);
    // Checked on its own because equality of variables ignores created_at.
    EXPECT_EQ(back.created_at, L"main.txt:4");
    EXPECT_EQ(back.value->literal, L"LIST__zav_temporary__");

    // A second write under the same name appends, it never replaces.
    ASSERT_TRUE(VNVar(1.0f, VNVarRange::DATA).SaveObjToData(root, L"inventory"));
    EXPECT_EQ(std::distance(root.children("vnvar").begin(), root.children("vnvar").end()), 2);
    EXPECT_EQ(captured.Checks(), 0);
}

// Seventeen significant digits are enough to restore any finite double exactly, at the price of
// texts such as 0.10000000000000001 for 0.1. The last row is 0.1 in single precision, widened to a
// double, and it must keep that slightly different value.
TEST(VNVarSaveTest, NumbersAreWrittenWith17SignificantDigitsAndRestoredExactly)
{
    const struct {
        double number;
        TokenType type;
        const char* text;
    } cases[] = {
        {7, TokenType::INTEGER, "7"},
        {-123, TokenType::INTEGER, "-123"},
        {-2147483648.0, TokenType::INTEGER, "-2147483648"},
        {0.5, TokenType::FLOAT, "0.5"},
        {0.1, TokenType::FLOAT, "0.10000000000000001"},
        {0.00001, TokenType::FLOAT, "1.0000000000000001e-05"},
        {1e21, TokenType::FLOAT, "1e+21"},
        {static_cast<double>(0.1f), TokenType::FLOAT, "0.10000000149011612"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        VNVar var;
        var.value = std::make_shared<Calc::Token>(c.type, c.number);
        // Set only to show that the identifier survives the round trip as well.
        var.value->identifier = L"id";
        pugi::xml_document doc;
        ASSERT_TRUE(var.SaveObjToData(doc, L"n"));
        EXPECT_STREQ(doc.child("vnvar").child("value").attribute("number").value(), c.text);
        const VNVar back = VNVar::CreateFromData(doc.child("vnvar"));
        EXPECT_EQ(back.value->type, c.type);
        EXPECT_EQ(back.value->number, c.number);
        EXPECT_EQ(back.value->identifier, L"id");
    }
}

// For these structural faults the number of checks tells how far the failure travels: each
// enclosing level that gives up adds its own. A list without its content gives 2, one from the
// value and one from the variable, and each list around a fault adds another. The wrongly named
// element gives 1, as it is turned away before its value is read.
TEST(VNVarSaveTest, BrokenElements)
{
    // The pair holds a valid INTEGER, so the missing name is the only fault in this value.
    const std::string listWithBrokenPair =
        Value(9, "0",
              "<list_content>" +
                  Value(10, "0", "<hashmap_content><pair>" + Value(4, "1") + "</pair></hashmap_content>") +
                  "</list_content>");
    const struct {
        const char* name;
        std::string xml;
        long checks;
        const char* reported;
    } cases[] = {
        {"type 9 without list_content", VarOf(Value(9)), 2, nullptr},
        {"type 10 without hashmap_content", VarOf(Value(10)), 2, nullptr},
        {"pair without a name", VarOf(Value(10, "0", "<hashmap_content><pair>" + Value(4) + "</pair></hashmap_content>")), 2,
         nullptr},
        // Reported where it is found, then by the list element and by the variable.
        {"pair without a name in a map in a list", VarOf(listWithBrokenPair), 3, nullptr},
        {"pair without a value", VarOf(Value(10, "0", "<hashmap_content><pair name=\"a\"/></hashmap_content>")), 2,
         nullptr},
        {"a map child that is no pair", VarOf(Value(10, "0", "<hashmap_content>" + Value(4) + "</hashmap_content>")),
         2, nullptr},
        {"a list child that is no value", VarOf(Value(9, "0", "<list_content><pair/></list_content>")), 3, nullptr},
        {"no value child", "<vnvar name=\"v\" range=\"2\"/>", 2, nullptr},
        {"an element named var", "<var name=\"v\" range=\"2\">" + Value(4) + "</var>", 1, "vnvar_node.name: 'var'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Captured captured;
        const VNVar var = Read(c.xml);
        EXPECT_TRUE(IsDefaultVariable(var)) << "the range read first is dropped";
        EXPECT_EQ(captured.Checks(), c.checks);
        // Rows with a null text check only the number of reports.
        if (c.reported) {
            EXPECT_NE(captured.Text().find(c.reported), std::string::npos) << captured.Text();
        }
    }
}

// A single capture spans all the reads, so the zero at the end proves that none of these oddities
// is reported.
TEST(VNVarSaveTest, TolerableOddities)
{
    Captured captured;

    // Without attributes, the type and number read as zero and the texts as empty. The variable is
    // still accepted, as its range and created_at show.
    const VNVar bare = Read(VarOf("<value/>", 1));
    EXPECT_EQ(bare.range, VNVarRange::TEMP_GLOBAL);
    EXPECT_EQ(bare.value->type, TokenType::undefined);
    EXPECT_EQ(bare.value->literal, L"") << "not the usual undefined literal";
    EXPECT_EQ(bare.value->number, 0);
    EXPECT_EQ(bare.value->identifier, L"");
    EXPECT_EQ(bare.created_at, L"c");

    const VNVar twoValues = Read(VarOf(Value(4, "1") + Value(4, "2")));
    EXPECT_EQ(twoValues.value->number, 1) << "the first value child counts";

    // The second "d" pair, with the number 3, is dropped without a report, which leaves two
    // entries: the empty name with 1 and "d" with 2.
    const VNVar map = Read(VarOf(Value(10, "0",
                                       "<hashmap_content><pair name=\"\">" + Value(4, "1") + "</pair><pair name=\"d\">" +
                                           Value(4, "2") + "</pair><pair name=\"d\">" + Value(4, "3") +
                                           "</pair></hashmap_content>")));
    // A cast to a reference throws std::bad_cast if the value is no map, so a wrong kind fails the
    // test instead of reading foreign memory.
    const auto& entries = dynamic_cast<const Calc::HashMapToken&>(*map.value)._content;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at(L"")->number, 1) << "an empty name is a key";
    EXPECT_EQ(entries.at(L"d")->number, 2) << "a repeated key keeps the first";

    // Whatever literal a file gives a container, it keeps its own.
    const VNVar list = Read(VarOf(
        "<value type=\"9\" literal=\"x\" identifier=\"bag\"><list_content>" + Value(4, "5") + "</list_content></value>"));
    EXPECT_EQ(list.value->literal, L"LIST__zav_temporary__");
    // For a list that has an identifier, the debug text is that identifier.
    EXPECT_EQ(list.value->GetDebugString(), L"bag");
    EXPECT_EQ(dynamic_cast<const Calc::ListToken&>(*list.value)._content.at(0)->number, 5);

    EXPECT_EQ(captured.Checks(), 0);
}

// Unlike a structural fault, a bad range or type is reported once however deep it sits: type 41
// inside two lists still gives one check. Range 258 guards the order of the steps, since the
// number must be tested before it is narrowed. Its low byte is 2, so a check after narrowing to a
// byte would accept it as DATA.
TEST(VNVarSaveTest, ImpossibleScopesAndKindsAreRefusedWithOneReport)
{
    const struct {
        const char* name;
        std::string xml;
        const char* reported;
    } cases[] = {
        {"range 7", VarOf(Value(4), 7), "INFO: range: 7"},
        {"range -1", VarOf(Value(4), -1), "INFO: range: -1"},
        {"range 258 (low byte 2)", VarOf(Value(4), 258), "INFO: range: 258"},
        {"type 99", VarOf(Value(99)), "INFO: type: 99"},
        {"type 11 (an operator)", VarOf(Value(11)), "INFO: type: 11"},
        {"type 3 (reserved)", VarOf(Value(3)), "INFO: type: 3"},
        {"type 41 deep inside", VarOf(Value(9, "0", "<list_content>" + Value(9, "0", "<list_content>" + Value(41) +
                                                                       "</list_content>") +
                                                     "</list_content>")),
         "INFO: type: 41"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Captured captured;
        EXPECT_TRUE(IsDefaultVariable(Read(c.xml)));
        EXPECT_EQ(captured.Checks(), 1);
        EXPECT_NE(captured.Text().find(c.reported), std::string::npos) << captured.Text();
    }

    // Every value kind reads.
    for (int type : {0, 1, 2, 4, 5, 6, 7, 47, 48, 49, 50}) {
        Captured captured;
        // Types 9 and 10 are missing from this loop because they need a content child. Range 5
        // shows at the same time that the last named scope can be read.
        EXPECT_EQ(static_cast<int>(Read(VarOf(Value(type), 5)).value->type), type);
        EXPECT_EQ(captured.Checks(), 0) << type;
    }
}

// Read from a named file, an element that cannot be read is the file's error, naming the variable,
// once, besides the engine's check.
TEST(VNVarSaveTest, ReadFromAFileAFaultIsOneErrorNamingTheFileAndTheVariable)
{
    const struct {
        const char* name;
        std::string xml;
        const char* said;
    } cases[] = {
        {"type 999", VarOf(Value(999)), "<value type=\"999\"> is no value type"},
        {"no value", "<vnvar name=\"v\" range=\"2\"/>", "it has no <value> element"},
        {"range -99", VarOf(Value(4), -99), "range=\"-99\" is no scope"},
        {"a list without its content", VarOf(Value(9)), "a list <value> without its <list_content>"},
        {"deep inside a list", VarOf(Value(9, "0", "<list_content>" + Value(41) + "</list_content>")),
         "<value type=\"41\"> is no value type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Captured captured;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml.c_str()));
        // The second argument turns on the file error. The Read helper passes no file name, which
        // is why the document is loaded here by hand.
        EXPECT_TRUE(IsDefaultVariable(VNVar::CreateFromData(doc.first_child(), L"/config/settings.xml")));
        // Only a lower bound, because the number of checks depends on the fault: a bad type gives
        // 1, a missing value 2.
        EXPECT_GE(captured.Checks(), 1);
        EXPECT_EQ(captured.Count("file '/config/settings.xml': <vnvar name=\"v\"> cannot be read: "), 1)
            << captured.Text();
        // The reason also appears once, even for the type inside a list, so the enclosing list
        // adds no message of its own.
        EXPECT_EQ(captured.Count(c.said), 1) << captured.Text();
    }
    // Without a file name only the checks speak, as for a value inside a save.
    Captured captured;
    EXPECT_TRUE(IsDefaultVariable(Read(VarOf(Value(999)))));
    EXPECT_EQ(captured.Count("cannot be read"), 0) << captured.Text();
}

// An INTEGER element loses its fraction toward zero, so 2.5 becomes 2 and -2.9 becomes -2.
// Whatever does not fit in 32 bits, or is no number, becomes INT32_MIN; 2147483648 is just one
// past the largest value. C++ leaves a direct conversion of such doubles to int undefined, so the
// reader has to settle these cases itself.
TEST(VNVarSaveTest, AnIntegerHoldsAWhole32BitValueWhateverTheFileSays)
{
    const struct {
        const char* number;
        double expected;
    } cases[] = {{"2.5", 2}, {"-2.9", -2}, {"2147483648", INT32_MIN}, {"nan", INT32_MIN}, {"1e300", INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const VNVar var = Read(VarOf(Value(4, c.number)));
        EXPECT_EQ(var.value->type, TokenType::INTEGER);
        EXPECT_EQ(var.value->number, c.expected);
    }
    // A FLOAT keeps its fraction.
    EXPECT_EQ(Read(VarOf(Value(5, "2.5"))).value->number, 2.5);
}

// Opens all the levels and then closes them, so NestedLists(2) is a list holding one empty list.
std::string NestedLists(int levels)
{
    std::string xml;
    for (int i = 0; i < levels; ++i)
        xml += "<value type=\"9\"><list_content>";
    for (int i = 0; i < levels; ++i)
        xml += "</list_content></value>";
    return VarOf(xml);
}

std::shared_ptr<Calc::ListToken> NestedToken(int levels)
{
    auto outer = std::make_shared<Calc::ListToken>();
    auto inner = outer;
    // Starts at 1 because the outer list already counts as the first level. Each round hangs a new
    // list into the innermost one and moves down to it.
    for (int i = 1; i < levels; ++i) {
        auto next = std::make_shared<Calc::ListToken>();
        inner->_content.push_back(next);
        inner = next;
    }
    return outer;
}

// Reading and saving share one limit, and a value nested exactly that deep passes both ways.
// Whatever can be saved can therefore be read again, as far as depth is concerned.
TEST(VNVarSaveTest, NestingIsBoundedOnBothWalks)
{
    {
        Captured captured;
        const VNVar ok = Read(NestedLists(Calc::kMaxNestingDepth));
        EXPECT_EQ(ok.range, VNVarRange::DATA);
        EXPECT_EQ(captured.Checks(), 0);

        // Far past the limit, yet reported once: the levels around the failing one return without
        // a check of their own.
        EXPECT_TRUE(IsDefaultVariable(Read(NestedLists(200))));
        EXPECT_EQ(captured.Checks(), 1);
        EXPECT_NE(captured.Text().find("nesting deeper than 128 levels"), std::string::npos);
    }
    {
        Captured captured;
        VNVar var;
        var.value = NestedToken(Calc::kMaxNestingDepth);
        pugi::xml_document doc;
        EXPECT_TRUE(var.SaveObjToData(doc, L"deep"));
        // One level more than the depth just accepted, to pin the limit exactly.
        var.value = NestedToken(Calc::kMaxNestingDepth + 1);
        EXPECT_FALSE(var.SaveObjToData(doc, L"too deep"));
        EXPECT_EQ(captured.Checks(), 1);

        // A list inside itself (twice, so an unbounded or non-stopping walk would never end).
        auto loop = std::make_shared<Calc::ListToken>();
        loop->_content = {loop, loop};
        var.value = loop;
        // The walk has to give up at the first branch that reaches the limit. With two branches
        // per level and 128 levels, carrying on would mean about 2^128 visits.
        EXPECT_FALSE(var.SaveObjToData(doc, L"loop"));
        EXPECT_EQ(captured.Checks(), 2);
        // The list holds shared pointers to itself, so its count would never reach zero. Emptying
        // it breaks the cycle and lets it be freed.
        loop->_content.clear();
    }
}

// A failed save is not rolled back. When SaveObjToData returns false the node may already hold
// part of the variable, so a caller must not take false to mean that the document is unchanged.
TEST(VNVarSaveTest, AWriteWithoutAValueFailsAndKeepsWhatItWrote)
{
    Captured captured;
    VNVar var(1.0f, VNVarRange::DATA);
    auto list = std::make_shared<Calc::ListToken>();
    // The hole sits in the middle on purpose: the 1 before it is written, and the 3 after it is
    // never reached.
    list->_content = {Int(1), nullptr, Int(3)};
    var.value = list;
    pugi::xml_document doc;
    EXPECT_FALSE(var.SaveObjToData(doc, L"holes"));
    // The element itself, the list element and the variable.
    EXPECT_EQ(captured.Checks(), 3);
    const pugi::xml_node content = doc.child("vnvar").child("value").child("list_content");
    EXPECT_EQ(std::distance(content.begin(), content.end()), 1) << "the elements before the hole stay";
}

}  // namespace
}  // namespace zav
