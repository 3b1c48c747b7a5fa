/*
 * Checks the script functions that build, change and search lists and hash maps, including those
 * that read JSON and CSV files. Most tests are tables: an expression goes through the shared
 * parser, its result is rendered to text, and that text, the parser's errors and the list L
 * afterwards are compared with the case. The variables are rebuilt before each case, because
 * functions change their first argument in place. The file tests add a temporary game directory
 * and a stream loader on top. Size and depth bounds are tested on both sides, and a last test
 * repeats some calls from real script lines.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/CheckCapture.h"
#include "Support/LogCapture.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/ScriptHost.h"
#include "Support/TempGameDir.h"
#include "VarParserMgrFixture.h"

namespace zav::Testing {
namespace {

using Calc::HashMapToken;
using Calc::ListToken;
using Calc::Token;
using Calc::TokenType;
using TokenPtr = std::shared_ptr<Token>;

// Lists as [a, b], hash maps as {key: value} in key order, texts quoted, everything else as scripts
// print it (so 1 is an INTEGER and 1.000000 a FLOAT).
std::wstring Render(const Token& token)
{
    std::wstring text;
    if (const auto* list = dynamic_cast<const ListToken*>(&token)) {
        for (const auto& element : list->_content)
            text += (text.empty() ? L"" : L", ") + Render(*element);
        return L"[" + text + L"]";
    }
    if (const auto* map = dynamic_cast<const HashMapToken*>(&token)) {
        // Copied into a std::map so that the entries come out in key order and the expected texts
        // do not depend on the order inside the token.
        const std::map<std::wstring, TokenPtr> sorted(map->_content.begin(), map->_content.end());
        for (const auto& [key, value] : sorted)
            text += (text.empty() ? L"" : L", ") + key + L": " + Render(*value);
        return L"{" + text + L"}";
    }
    // The quotes tell the text "3" from the number 3. Quotes inside a text are not escaped, so the
    // text say "hi" renders as "say "hi"".
    if (token.type == TokenType::STRING)
        return L"\"" + token.GetDebugString() + L"\"";
    return token.GetDebugString();
}

// A whole value makes an INTEGER token, so Number(3) renders as 3 and not as 3.000000.
TokenPtr Number(double value) { return std::make_shared<Token>(value); }
TokenPtr Text(const std::wstring& text) { return std::make_shared<Token>(Token::StringToken(text)); }

// The list holds the given pointers, not copies, so a token passed in twice is shared by both
// places. The bounds test builds its doubled lists on this.
TokenPtr List(std::vector<TokenPtr> elements)
{
    auto list = std::make_shared<ListToken>();
    list->_content.assign(elements.begin(), elements.end());
    return list;
}

// If a key is given twice, the later value replaces the earlier one.
TokenPtr Map(std::vector<std::pair<std::wstring, TokenPtr>> entries)
{
    auto map = std::make_shared<HashMapToken>();
    for (auto& [key, value] : entries)
        map->_content.insert_or_assign(key, value);
    return map;
}

// A list whose container levels number `levels`, the outermost included.
TokenPtr Nested(int levels)
{
    TokenPtr value = List({Number(1)});
    // Starts at 1 because the innermost list already is one level: Nested(3) gives [[[1]]].
    for (int level = 1; level < levels; ++level)
        value = List({value});
    return value;
}

// Adds a set of named variables to the base fixture, and a runner for tables of cases. The
// variables go straight into the user variables, so expressions reach them by name without running
// a script.
class ContainerFunctionsTest : public VarParserMgrFixture {
protected:
    void SetUp() override
    {
        // The base creates the engine state that SetVars writes to, so it has to run first.
        VarParserMgrFixture::SetUp();
        SetVars();
    }

    static void SetVar(const std::wstring& name, TokenPtr value)
    {
        VNVar var;
        var.range = VNVarRange::GLOBAL;
        var.value = std::move(value);
        // Moved in: a copy of a variable copies its value.
        CoreHelper::SysVars().user_vars.getCurValMod().el.insert_or_assign(name, std::move(var));
    }

    // Returns the stored token itself, which lets a test compare pointers. A name that is not set
    // makes at() throw.
    static TokenPtr Var(const std::wstring& name)
    {
        return CoreHelper::SysVars().user_vars.getCurVal().el.at(name).value;
    }

    // L = [3, 4, 5] and the other variables the cases use, each a new value.
    static void SetVars()
    {
        SetVar(L"L", List({Number(3), Number(4), Number(5)}));
        SetVar(L"a", List({Number(1), Number(2)}));
        SetVar(L"empty", List({}));
        // In U the first empty element is the undefined one at index 1. V ends in an empty list,
        // which does not count as empty, so a search there gives -1.
        SetVar(L"U", List({Number(1), std::make_shared<Token>(Token::UndefinedToken()), Map({})}));
        SetVar(L"V", List({Number(1), List({})}));
        // The id 3 occurs once as text and once as number, followed by an element that is no map.
        // A search thus has to match the type as well as the digits, and to step over elements
        // without keys.
        SetVar(L"rows", List({Map({{L"id", Text(L"3")}}), Map({{L"id", Number(3)}}), Number(7)}));
        // Holds the name of another variable: zeVarFromString(char_type) follows it to the map
        // id0, where state_a is 10.
        SetVar(L"char_type", Text(L"id0"));
        SetVar(L"id0", Map({{L"state_a", Number(10)}}));
        // Two of the keys are written as numbers print, so 3 and 1.5 in a script find "3" and
        // "1.500000".
        SetVar(L"m", Map({{L"3", Number(1)}, {L"1.500000", Number(2)}, {L"名前", Text(L"値")}, {L"k", Number(4)}}));
    }

    struct Outcome {
        std::wstring value;
        std::vector<std::wstring> errors;
    };

    // Renders the value and copies the errors before another expression runs on the same parser.
    // The errors are those of this expression alone, which is why the tables can list them in
    // full.
    static Outcome Eval(const std::wstring& expression)
    {
        Calc::VarParser& parser = *Mgr().GetVarParser();
        const TokenPtr value = parser.Parse(expression, false);
        return {Render(*value), parser.GetErrors()};
    }

    // Omitted errors mean that none are expected, and an omitted lAfter means that L keeps its
    // three elements. Failing cases rely on that default to show that a refused call changed
    // nothing.
    struct Case {
        std::wstring expression;
        std::wstring value;
        std::vector<std::wstring> errors = {};
        // The variable L afterwards: functions change their first argument in place, and only when
        // they succeed.
        std::wstring lAfter = L"[3, 4, 5]";
    };

    static void ExpectCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            // Done for each case, since the previous one may have changed L, a or m in place. A
            // case can therefore be moved or removed without affecting the others.
            SetVars();
            const Outcome outcome = Eval(c.expression);
            const std::string where = NHelper::ws2s(c.expression);
            EXPECT_EQ(NHelper::ws2s(outcome.value), NHelper::ws2s(c.value)) << where;
            EXPECT_EQ(outcome.errors, c.errors) << where;
            EXPECT_EQ(NHelper::ws2s(Render(*Var(L"L"))), NHelper::ws2s(c.lAfter)) << where;
        }
    }
};

const std::wstring kInvalidInput = L"invalid input";

// A count is cut to a whole number, so 2.9 makes 2 elements, and a list made without a value is
// filled with undefined. An index must name an existing element: for L it runs from 0 to 2, so
// zeListPushAt cannot append at 3. zeListPushAt(L, -123) lacks its value and fails as invalid
// input, whereas zeListPopAt(L, -123) gets as far as the range check. Appending a to itself
// doubles it once, from [1, 2] to [1, 2, 1, 2].
TEST_F(ContainerFunctionsTest, ListFunctionsGiveTheirValuesOrFailWithTheirMessages)
{
    ExpectCases({
        {L"zeListPushBack(zeListPushBack(zeCreateVarList(0), 5), 6)", L"[5, 6]"},
        {L"zeListPushFront(zeListPushFront(zeListPushFront(zeCreateVarList(0), 3), 4), 5)", L"[5, 4, 3]"},
        {L"zeListPushBack(L, a)", L"[3, 4, 5, [1, 2]]", {}, L"[3, 4, 5, [1, 2]]"},
        {L"zeListPushBack(L, nope)", L"[3, 4, 5, undefined]", {L"unknown variable 'nope'"},
         L"[3, 4, 5, undefined]"},
        {L"zeListPushBack(5, 1)", L"invalid", {kInvalidInput}},
        {L"zeCreateVarList(1, 3)[0]", L"3"},
        {L"zeCreateVarList(15, 3)[14]", L"3"},
        {L"zeSize(zeCreateVarList(15, 3))", L"15"},
        {L"zeSize(zeCreateVarList(2.9))", L"2"},
        {L"zeCreateVarList(1)", L"[undefined]"},
        {L"zeCreateVarList(2, 1, 1)", L"[undefined, undefined]"},
        {L"zeCreateVarList()", L"invalid", {kInvalidInput}},
        {L"zeCreateVarList(-1)", L"invalid", {kInvalidInput}},
        // Beyond 32 bits the count is -2147483648.
        {L"zeCreateVarList(3000000000)", L"invalid", {kInvalidInput}},
        {L"zeCreateVarList(2, nope)", L"invalid", {L"unknown variable 'nope'", kInvalidInput}},
        {L"zeListPushAt(L, 0, 123)", L"[123, 3, 4, 5]", {}, L"[123, 3, 4, 5]"},
        {L"zeListPushAt(L, 2, 123)", L"[3, 4, 123, 5]", {}, L"[3, 4, 123, 5]"},
        {L"zeListPushAt(L, 3, 1)", L"invalid", {L"index: '3' out of range: [0, 2]"}},
        {L"zeListPushAt(L, 5, 3)", L"invalid", {L"index: '5' out of range: [0, 2]"}},
        {L"zeListPushAt(L, -123)", L"invalid", {kInvalidInput}},
        {L"zeListPushAt(empty, 0, 1)", L"invalid", {L"index: '0' out of range. list is empty"}},
        {L"zeListPopAt(L, 0)", L"[4, 5]", {}, L"[4, 5]"},
        {L"zeListPopAt(L, 2)", L"[3, 4]", {}, L"[3, 4]"},
        {L"zeListPopAt(L, -123)", L"invalid", {L"index: '-123' out of range: [0, 2]"}},
        {L"zeListPopAt(empty, 0)", L"invalid", {L"index: '0' out of range. list is empty"}},
        {L"zeListPopFront(L)", L"[4, 5]", {}, L"[4, 5]"},
        {L"zeListPopBack(L)", L"[3, 4]", {}, L"[3, 4]"},
        {L"zeListPopFront(zeCreateVarList(0))", L"invalid", {L"list is empty"}},
        {L"zeListPopBack(zeCreateVarList(0))", L"invalid", {L"list is empty"}},
        {L"zeListPopFront(5)", L"invalid", {kInvalidInput}},
        {L"zeListPopBack(5)", L"invalid", {}},
        {L"zeListAppendBack(a, a)", L"[1, 2, 1, 2]"},
        {L"zeListAppendBack(L, a)", L"[3, 4, 5, 1, 2]", {}, L"[3, 4, 5, 1, 2]"},
        {L"zeListAppendBack(L, 5)", L"invalid", {kInvalidInput}},
        {L"zeCopyDeep(L)", L"[3, 4, 5]"},
        {L"zeCopyDeep()", L"invalid", {kInvalidInput}},
        {L"zeVarFromString(char_type)[\"state_a\"]", L"10"},
        {L"zeVarFromString(5)", L"invalid", {kInvalidInput}},
        {L"zeListIndexWithHashKeyValue(rows, \"id\", 3)", L"1"},
        {L"zeListIndexWithHashKeyValue(rows, \"id\", \"3\")", L"0"},
        {L"zeListIndexWithHashKeyValue(rows, \"id\", 3.5)", L"-1"},
        {L"zeListIndexWithHashKeyValue(L, \"id\", 3)", L"-1"},
        {L"zeListIndexWithHashKeyValue(m, \"id\", 3)", L"invalid", {kInvalidInput}},
        {L"zeListIndexEmptyFirst(U)", L"1"},
        {L"zeListIndexEmptyFirst(V)", L"-1"},
        {L"zeSize(\"abc\")", L"3"},
        // Characters are code points.
        {L"zeSize(\"日本\")", L"2"},
        {L"zeSize(\"\")", L"0"},
        {L"zeIsEmpty(\"\")", L"true"},
        {L"zeIsEmpty(L)", L"false"},
        {L"zeSize(5)", L"invalid", {kInvalidInput}},
        {L"zeSize(nope)", L"invalid", {L"unknown variable 'nope'", kInvalidInput}},
        {L"zeSize(zeListPushFront(zeCreateVarList(0), zeCreateVarHashMap())[0])", L"0"},
        {L"zeClear(L)", L"[]", {}, L"[]"},
        {L"zeClear(3)", L"invalid", {L"invalid token type: NUMBER (INTEGER)"}},
        {L"zeClear()", L"invalid", {kInvalidInput}},
        {L"zeShuffle(5)", L"invalid", {kInvalidInput}},
    });
}

TEST_F(ContainerFunctionsTest, StoredValuesAreCopiesAndAppendedElementsAreShared)
{
    // The push stores a copy of a, so the 9 added to a afterwards does not show up inside L.
    Eval(L"zeListPushBack(L, a)");
    Eval(L"zeListPushBack(a, 9)");
    EXPECT_EQ(Render(*Var(L"L")), L"[3, 4, 5, [1, 2]]");

    // At this point a is [1, 2, 9], so b's inner list lands at a[3]. Appending hands over the
    // element itself, and the 9 pushed through a[3] therefore appears in b as well.
    SetVar(L"b", List({List({Number(1)})}));
    Eval(L"zeListAppendBack(a, b)");
    Eval(L"zeListPushBack(a[3], 9)");
    EXPECT_EQ(Render(*Var(L"b")), L"[[1, 9]]");
}

// Each call must return the very token of L, still holding the same three numbers. Over 200 calls
// each number has to come first at least once. With an even shuffle the chance of missing one is
// about 3 * (2/3)^200, too small to make the test fail by accident.
TEST_F(ContainerFunctionsTest, ShuffleReordersTheSameList)
{
    const TokenPtr list = Var(L"L");
    std::map<double, int> firsts;
    for (int call = 0; call < 200; ++call) {
        const TokenPtr result = Mgr().GetVarParser()->Parse(L"zeShuffle(L)", false);
        ASSERT_EQ(result.get(), list.get());
        const auto& content = static_cast<const ListToken&>(*list)._content;
        std::vector<double> numbers;
        for (const auto& element : content)
            numbers.push_back(element->number);
        std::sort(numbers.begin(), numbers.end());
        ASSERT_EQ(numbers, (std::vector<double>{3, 4, 5}));
        ++firsts[content.front()->number];
    }
    EXPECT_EQ(firsts.size(), 3u);
}

// Keys are matched by printed text, so 3, "3" and 1 + 2 name the same entry and 1.5 finds
// 1.500000. A list is refused as a key.
TEST_F(ContainerFunctionsTest, HashMapKeysAreTheTextsScriptsPrint)
{
    ExpectCases({
        {L"zeCreateVarHashMap()", L"{}"},
        {L"zeCreateVarHashMap(1)", L"invalid", {kInvalidInput}},
        {L"zeHashMapHasKey(m, \"3\")", L"true"},
        {L"zeHashMapHasKey(m, 3)", L"true"},
        // A computed number has no literal: its printed text is the key.
        {L"zeHashMapHasKey(m, 1 + 2)", L"true"},
        {L"zeHashMapHasKey(m, 1.5)", L"true"},
        {L"zeHashMapHasKey(m, \"名前\")", L"true"},
        {L"zeHashMapHasKey(m, \"absent\")", L"false"},
        {L"zeHashMapHasKey(L, \"k\")", L"invalid", {kInvalidInput}},
        {L"zeHashMapHasKey(m, L)", L"invalid", {kInvalidInput}},
        {L"zeHashMapEraseKey(m, 1 + 2)", L"{1.500000: 2, k: 4, 名前: \"値\"}"},
        {L"zeHashMapEraseKey(m, \"absent\")", L"invalid", {L"hashmap does not contain key: 'absent'"}},
        {L"zeSize(m)", L"4"},
        {L"zeClear(m)", L"{}"},
    });
    // The last case cleared m, so it is built again. From here on the calls act on the same m:
    // first a failed erase that must change nothing, then one that removes k.
    SetVars();
    Eval(L"zeHashMapEraseKey(m, \"absent\")");
    EXPECT_EQ(Render(*Var(L"m")), L"{1.500000: 2, 3: 1, k: 4, 名前: \"値\"}");
    Eval(L"zeHashMapEraseKey(m, \"k\")");
    EXPECT_EQ(Render(*Var(L"m")), L"{1.500000: 2, 3: 1, 名前: \"値\"}");
}

// No script value makes one call allocate without bound or reach the copy's failed check.
TEST_F(ContainerFunctionsTest, BoundsRefuseACallBeforeItAllocates)
{
    // One value lies past the depth bound of 128 levels and the next exactly on it. SetVars does
    // not touch these names, so they survive the reset before each case.
    SetVar(L"deep", Nested(130));
    SetVar(L"deep128", Nested(128));
    // Shared twice on each of 30 levels: small in memory, 2^30 values once copied.
    TokenPtr shared = List({Number(1)});
    // The result is only 31 levels deep, so it passes the depth bound and has to be stopped by the
    // element count.
    for (int level = 0; level < 30; ++level)
        shared = List({shared, shared});
    SetVar(L"shared", shared);

    CheckCapture checks;
    const std::wstring tooDeep = L"value nests deeper than 128 levels";
    // The count includes what the elements contain: 1000 lists of 1000 elements come to 1000 * (1
    // + 1000) = 1001000. The bound itself is still allowed, as the list of 1000000 elements shows.
    ExpectCases({
        {L"zeCreateVarList(2000000000)", L"invalid", {L"list too large: 2000000000 elements (at most 1000000)"}},
        {L"zeCreateVarList(1000, zeCreateVarList(1000))", L"invalid",
         {L"list too large: 1001000 elements (at most 1000000)"}},
        {L"zeListPushBack(L, deep)", L"invalid", {tooDeep}},
        {L"zeListPushFront(L, deep)", L"invalid", {tooDeep}},
        {L"zeListPushAt(L, 0, deep)", L"invalid", {tooDeep}},
        {L"zeCreateVarList(2, deep)", L"invalid", {tooDeep}},
        {L"zeCopyDeep(deep)", L"invalid", {tooDeep}},
        // Counting stops just past the bound.
        {L"zeCopyDeep(shared)", L"invalid", {L"list too large: 1000001 elements (at most 1000000)"}},
        {L"zeSize(zeCreateVarList(1000000))", L"1000000"},
        {L"zeSize(zeCopyDeep(deep128))", L"1"},
    });
    // The refusals are ordinary script errors and must not trip a check.
    EXPECT_EQ(checks.Checks(), 0);

    SetVar(L"a", List({Number(1)}));
    // Eval does not reset the variables, so a doubles with each call: 2 elements after the first,
    // 524288 after the nineteenth. The twentieth would make 1048576, which is past the bound.
    for (int call = 1; call <= 19; ++call)
        ASSERT_EQ(Eval(L"zeSize(zeListAppendBack(a, a))").value, std::to_wstring(1 << call));
    const Outcome twentieth = Eval(L"zeListAppendBack(a, a)");
    EXPECT_EQ(twentieth.value, L"invalid");
    EXPECT_EQ(twentieth.errors, std::vector<std::wstring>{L"list too large: 1048576 elements (at most 1000000)"});
    // The refused append leaves the list at its former size rather than partly extended.
    EXPECT_EQ(static_cast<const ListToken&>(*Var(L"a"))._content.size(), 524288u);
}

// Adds a temporary game directory and a stream loader, so that expressions naming a file read what
// the test has just written.
class ContainerFilesTest : public ContainerFunctionsTest {
protected:
    void SetUp() override
    {
        ContainerFunctionsTest::SetUp();
        // The tests share one process, so cached files are dropped here. Otherwise a file of the
        // same name from an earlier test could be served instead of the new one.
        NHelperXML::ResetFileCachesForTests();
        game.MakeDir("Data/Scripts");
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
    }
    void TearDown() override
    {
        // The loader goes before the base destroys the core manager, the reverse of the order in
        // SetUp.
        loader.reset();
        ContainerFunctionsTest::TearDown();
    }

    // Data/Scripts/<name>, which scripts name "Scripts/<name>".
    void Write(const std::string& name, const std::string& bytes) { game.Write("Data/Scripts/" + name, bytes); }

    TempGameDir game;
    TempGameDir write;
    // Optional because it is built from the directory paths in SetUp and dropped in TearDown, at
    // set points relative to the core manager.
    std::optional<ScopedStreamLoadMgr> loader;
};

TEST_F(ContainerFilesTest, JsonFilesBecomeHashMaps)
{
    Write("all.json", R"({"array": [1, 2, 3], "flag": true, "colour": "#ff8000", "nothing": null, "count": 7,
                         "part": 2.5, "inner": {"a": 1, "b": "x"}, "text": "say \"hi\"", "名前": "値"})");
    Write("empty.json", "{}");
    Write("bad.json", "{\"a\": 1,}");
    Write("huge.json", "{\"a\": 1e400}");
    // Whole numbers beyond 32 bits become FLOAT, and so does 1.0, although its value is whole. The
    // plain 1 stays an INTEGER.
    Write("numbers.json", R"({"big": 3000000000, "negative": -3000000000, "one": 1.0, "int": 1})");
    std::string deep200 = "1";
    // Wraps the 1 in 200 objects, well past the bound of 128 levels.
    for (int level = 0; level < 200; ++level)
        deep200 = "{\"a\": " + deep200 + "}";
    Write("deep200.json", deep200);
    std::string deep128 = "[]";
    // Ends with 128 nested lists: the first pair of brackets and 127 more around it.
    for (int level = 1; level < 128; ++level)
        deep128 = "[" + deep128 + "]";
    // Takes the outermost pair of brackets off again, which leaves 127 lists. The object around
    // them makes 128 levels, the deepest that is accepted.
    Write("deep128.json", "{\"a\": " + deep128.substr(1, deep128.size() - 2) + "}");

    ExpectCases({
        {L"zeCreateVarHashMapFromJson(\"Scripts/all.json\")",
         L"{array: [1, 2, 3], colour: \"#ff8000\", count: 7, flag: true, inner: {a: 1, b: \"x\"}, nothing: undefined, "
         L"part: 2.500000, text: \"say \"hi\"\", 名前: \"値\"}"},
        {L"zeSize(zeCreateVarHashMapFromJson(\"Scripts/all.json\"))", L"9"},
        {L"zeCreateVarHashMapFromJson(\"Scripts/empty.json\")", L"{}"},
        {L"zeCreateVarHashMapFromJson(\"Scripts/numbers.json\")",
         L"{big: 3000000000.000000, int: 1, negative: -3000000000.000000, one: 1.000000}"},
        {L"zeCreateVarHashMapFromJson(\"Scripts/bad.json\")", L"invalid",
         {L"invalid json. filepath: 'Scripts/bad.json'. error: '[json.exception.parse_error.101] parse error at line 1, "
          L"column 9: syntax error while parsing object key - unexpected '}'; expected string literal'"}},
        {L"zeCreateVarHashMapFromJson(\"Scripts/huge.json\")", L"invalid",
         {L"invalid json. filepath: 'Scripts/huge.json'. error: '[json.exception.out_of_range.406] number overflow "
          L"parsing '1e400''"}},
        {L"zeCreateVarHashMapFromJson(\"Scripts/none.json\")", L"invalid", {L"failed to load: 'Scripts/none.json'"}},
        {L"zeCreateVarHashMapFromJson(5)", L"invalid"},
        {L"zeCreateVarHashMapFromJson()", L"invalid"},
        {L"zeSize(zeCreateVarHashMapFromJson(\"Scripts/deep128.json\"))", L"1"},
    });

    // Each refusal of the content is one error line, no failed check, and nothing recurses on.
    const struct {
        std::string file;
        std::string content;
        // What the parser reports. This stays empty when the top level is no object, where the log
        // line gives the reason.
        std::vector<std::wstring> errors;
        std::string logged;
        long checks;
    } refused[] = {
        {"list.json", "[1, 2, 3]", {}, "json is no object at its top level: 'Scripts/list.json'", 0},
        {"five.json", "5", {}, "json is no object at its top level: 'Scripts/five.json'", 0},
        {"deep200.json", deep200, {L"invalid json. filepath: 'Scripts/deep200.json'"},
         "json nests deeper than 128 levels: 'Scripts/deep200.json'", 0},
    };
    for (const auto& r : refused) {
        Write(r.file, r.content);
        // A new capture for each file, so that the counts start from zero.
        CheckCapture checks;
        const Outcome outcome = Eval(L"zeCreateVarHashMapFromJson(\"Scripts/" + NHelper::s2ws(r.file) + L"\")");
        EXPECT_EQ(outcome.value, L"invalid") << r.file;
        EXPECT_EQ(outcome.errors, r.errors) << r.file;
        EXPECT_EQ(checks.Count(r.logged), 1) << r.file << "\n" << checks.Text();
        EXPECT_EQ(checks.Checks(), r.checks) << r.file;
    }
}

// A row needs as many cells as the header: the blank line in trailing.csv and the third cell in
// long.csv make the whole file invalid. The hash map form also refuses a table of one column, and
// for a repeated id it keeps the last row, whereas the list form keeps both.
TEST_F(ContainerFilesTest, CsvFilesBecomeHashMapsListsAndArrays)
{
    Write("people.csv", "id,name,note\n1,Ann,\"a, b\"\n3,Bob,日本\n");
    Write("trailing.csv", "id,name\n1,Ann\n\n");
    Write("long.csv", "id,name\n1,Ann,extra\n");
    Write("one.csv", "id\n1\n2\n");
    Write("twice.csv", "id,v\n1,a\n1,b\n");
    Write("empty.csv", "");
    // Holds nothing but the UTF-8 byte order mark, so there are bytes to load but no rows.
    Write("mark.csv", "\xEF\xBB\xBF");

    // Cells stay texts, the id included, and the quoted cell keeps its comma. The row still
    // contains the id that serves as its key in the hash map form.
    const std::wstring ann = L"{id: \"1\", name: \"Ann\", note: \"a, b\"}";
    const std::wstring bob = L"{id: \"3\", name: \"Bob\", note: \"日本\"}";
    const auto invalidCsv = [](const std::wstring& file) {
        return std::vector<std::wstring>{L"invalid csv. filepath: 'Scripts/" + file + L"'"};
    };
    ExpectCases({
        {L"zeCreateVarHashMapFromCsv(\"Scripts/people.csv\")", L"{1: " + ann + L", 3: " + bob + L"}"},
        {L"zeCreateVarListFromCsv(\"Scripts/people.csv\")", L"[" + ann + L", " + bob + L"]"},
        {L"zeCreateVarArrayFromCsv(\"Scripts/people.csv\")",
         L"[[\"id\", \"name\", \"note\"], [\"1\", \"Ann\", \"a, b\"], [\"3\", \"Bob\", \"日本\"]]"},
        // Cells are texts: the number 3 finds no row.
        {L"zeListIndexWithHashKeyValue(zeCreateVarListFromCsv(\"Scripts/people.csv\"), \"id\", \"3\")", L"1"},
        {L"zeListIndexWithHashKeyValue(zeCreateVarListFromCsv(\"Scripts/people.csv\"), \"id\", 3)", L"-1"},
        {L"zeCreateVarHashMapFromCsv(\"Scripts/trailing.csv\")", L"invalid", invalidCsv(L"trailing.csv")},
        {L"zeCreateVarListFromCsv(\"Scripts/trailing.csv\")", L"invalid", invalidCsv(L"trailing.csv")},
        {L"zeCreateVarArrayFromCsv(\"Scripts/trailing.csv\")", L"invalid", invalidCsv(L"trailing.csv")},
        {L"zeCreateVarListFromCsv(\"Scripts/long.csv\")", L"invalid", invalidCsv(L"long.csv")},
        {L"zeCreateVarHashMapFromCsv(\"Scripts/one.csv\")", L"invalid", invalidCsv(L"one.csv")},
        {L"zeCreateVarListFromCsv(\"Scripts/one.csv\")", L"[{id: \"1\"}, {id: \"2\"}]"},
        {L"zeCreateVarHashMapFromCsv(\"Scripts/twice.csv\")", L"{1: {id: \"1\", v: \"b\"}}"},
        {L"zeSize(zeCreateVarListFromCsv(\"Scripts/twice.csv\"))", L"2"},
        // A file without rows: only the list forms take it. The loader has no stream for a file
        // without bytes.
        {L"zeCreateVarListFromCsv(\"Scripts/mark.csv\")", L"[]"},
        {L"zeCreateVarArrayFromCsv(\"Scripts/mark.csv\")", L"[]"},
        {L"zeCreateVarHashMapFromCsv(\"Scripts/mark.csv\")", L"invalid", invalidCsv(L"mark.csv")},
        {L"zeCreateVarListFromCsv(\"Scripts/empty.csv\")", L"invalid", {L"failed to load: 'Scripts/empty.csv'"}},
        {L"zeCreateVarHashMapFromCsv(\"Scripts/none.csv\")", L"invalid", {L"failed to load: 'Scripts/none.csv'"}},
        {L"zeCreateVarListFromCsv()", L"invalid"},
        {L"zeCreateVarArrayFromCsv(3)", L"invalid"},
    });
}

// Files past the bounds a script call meets are refused whole, before their values are made.
TEST_F(ContainerFilesTest, DataFilesPastTheirBoundsAreRefusedNamingTheFileAndTheBound)
{
    // Puts the separator between the parts and not after the last one. The length is reserved up
    // front because some of these texts run to millions of characters.
    const auto repeat = [](const std::string& part, int times, const std::string& separator = ",") {
        std::string text;
        text.reserve((part.size() + separator.size()) * static_cast<size_t>(times));
        for (int i = 0; i < times; ++i)
            text += (i ? separator : "") + part;
        return text;
    };
    std::string members;
    // Runs to 100000 inclusive and so makes 100001 members, one past the bound on members but far
    // below the bound on values.
    for (int i = 0; i <= 100000; ++i)
        members += fmt::format("{}\"k{}\":0", i ? "," : "", i);
    Write("list.json", "{\"a\":[" + repeat("0", 3000000) + "]}");
    Write("members.json", "{" + members + "}");
    Write("text.json", "{\"t\":\"" + std::string(1000001, 'x') + "\"}");
    // 1,000,000 characters of three bytes each: within the bound.
    Write("wide_text.json", "{\"t\":\"" + repeat("\u65e5", 1000000, "") + "\"}");
    // The 1000000 data rows reach the bound on values by themselves; the header row and the cells
    // take the file past it.
    Write("rows.csv", "h\n" + repeat("1", 1000000, "\n") + "\n");
    // With the header there are 400001 rows and 800002 cells. Neither number passes 1000000 alone,
    // but together they make 1200003 values.
    Write("cells.csv", "a,b\n" + repeat("1,2", 400000, "\n") + "\n");
    // One column more than the bound allows, as the cell in the next file is one character too
    // long.
    Write("columns.csv", repeat("c", 100001) + "\n");
    Write("cell.csv", "a,b\n1," + std::string(1000001, 'x') + "\n");
    const std::wstring kValues = L"more than 1000000 values (list elements, members and texts together)";
    const auto refused = [](const std::wstring& file, const std::wstring& bound) {
        return std::vector<std::wstring>{L"data file 'Scripts/" + file + L"' refused: " + bound};
    };
    ExpectCases({
        {L"zeCreateVarHashMapFromJson(\"Scripts/list.json\")", L"invalid", refused(L"list.json", kValues)},
        {L"zeCreateVarHashMapFromJson(\"Scripts/members.json\")", L"invalid",
         refused(L"members.json", L"an object of more than 100000 members")},
        {L"zeCreateVarHashMapFromJson(\"Scripts/text.json\")", L"invalid",
         refused(L"text.json", L"a text of more than 1000000 characters")},
        {L"zeSize(zeCreateVarHashMapFromJson(\"Scripts/wide_text.json\"))", L"1"},
        {L"zeCreateVarListFromCsv(\"Scripts/rows.csv\")", L"invalid", refused(L"rows.csv", kValues)},
        // Fewer rows than values, but two cells each.
        {L"zeCreateVarArrayFromCsv(\"Scripts/cells.csv\")", L"invalid", refused(L"cells.csv", kValues)},
        {L"zeCreateVarHashMapFromCsv(\"Scripts/columns.csv\")", L"invalid",
         refused(L"columns.csv", L"a table of more than 100000 columns")},
        {L"zeCreateVarListFromCsv(\"Scripts/cell.csv\")", L"invalid",
         refused(L"cell.csv", L"a text of more than 1000000 characters")},
    });
}

TEST(ContainerFunctionsScriptTest, ScriptLinesBuildAndReadLists)
{
    // The host makes its own manager.
    if (CVarParserMgr::Exists())
        CVarParserMgr::Destroy();
    ScriptHost host;
    ASSERT_TRUE(host.Start("var unused = 0\n"));
    // The list is stored by one script line and read by the next, so it has to last between lines.
    EXPECT_EQ(host.Run(L"var a = zeListPushBack(zeListPushBack(zeCreateVarList(0), 5), 6)"), CommandResult::success)
        << host.Log();
    // In order of output: a[1] is 6, a has 2 elements, both indexed lists give their fill value 3,
    // and a count of 2.9 makes 2 elements.
    EXPECT_EQ(host.Run(L"SystemLog \"{{a[1]}} {{zeSize(a)}} {{zeCreateVarList(1, 3)[0]}} {{zeCreateVarList(15, 3)[14]}} "
                       L"{{zeSize(zeCreateVarList(2.9))}}\""),
              CommandResult::success);
    EXPECT_EQ(host.LogCount("6 2 3 3 2\n"), 1) << host.Log();
}

}  // namespace
}  // namespace zav::Testing
