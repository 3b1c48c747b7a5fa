// The command table, the list built from it, and the project's definition file that names every
// command of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "CommandMgrGame.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

// One table row as it is written, before NCommand interprets it. A max of 0, for instance, is
// still 0 here.
struct Row {
    std::wstring name;
    int32_t min;
    int32_t max;
    std::wstring suffix;
    int32_t symbol;
};

// Turns the table into data by including the .def file with a macro that makes an initializer of
// each row and drops the member and the reader. The macro names every column, so a column added to
// the table has to be added here too.
const std::vector<Row>& TableRows()
{
    static const std::vector<Row> rows = {
#define ZAV_COMMAND(member, name, min, max, suffix, symbol, read) {name, min, max, suffix, symbol},
#include "Code/88.Managers/CommandMgr/CommandTable.def"
#undef ZAV_COMMAND
    };
    return rows;
}

// Compared as a set, so the order of the options in the project file is free, but a missing or
// extra one fails.
const std::set<std::wstring> kOptions = {
    L"2DView", L"3DView", L"after", L"all", L"allScreenSpaces", L"animation_finish", L"buttonSelect",
    L"cacheLight", L"current", L"default", L"down", L"followSystem", L"followSystemAuto", L"forever",
    L"freeOnReturnToMain", L"horizontal", L"ignoreOverflow", L"ignoreTrans", L"inBacklog", L"left",
    L"left.right", L"lock_xy", L"lock_y", L"middle", L"movieFin", L"msgboxSelect", L"noBacklogAddition",
    L"none", L"obj_destroy", L"on_camera", L"oneFrameOnly", L"onUpdate", L"preventContinueRead",
    L"preventEntry", L"repeat", L"right", L"sameLevelScreenSpaces", L"skipNone", L"startAtTarget",
    L"stateUpdate", L"stopOnCollisionX", L"stopOnCollisionY", L"textDisplayFin", L"textInputFin",
    L"tween_finish", L"up", L"up.down", L"userCanEnd", L"vertical"};

TEST(CommandTable, RowsBoundsSuffixesAndSymbols)
{
    const std::vector<Row>& rows = TableRows();
    // The number is fixed on purpose: adding or removing a command means changing it here, along
    // with the counts below that the row affects.
    ASSERT_EQ(rows.size(), 335u);
    EXPECT_EQ(rows.front().name, L"continueRead");
    EXPECT_EQ(rows.back().name, L"textureCreateRect");

    std::set<std::wstring> names;
    std::map<std::pair<int32_t, int32_t>, int> bounds;
    std::map<std::wstring, int> suffixes;
    std::vector<std::wstring> symbols;
    for (const Row& row : rows) {
        names.insert(row.name);
        // A pair not seen before starts at 0, so each entry ends up as the number of rows with
        // those bounds.
        ++bounds[{row.min, row.max}];
        ++suffixes[row.suffix];
        if (row.symbol)
            symbols.push_back(row.name);
    }
    EXPECT_EQ(names.size(), rows.size()) << "names are distinct";
    // A max of 0 stands for "same as min", so {2, 0} means exactly 2. The five pairs checked cover
    // 193 of the 335 rows.
    EXPECT_EQ((bounds[{2, 0}]), 77);
    EXPECT_EQ((bounds[{1, 0}]), 18);
    EXPECT_EQ((bounds[{3, -1}]), 52);
    EXPECT_EQ((bounds[{2, -1}]), 42);
    EXPECT_EQ((bounds[{-1, 0}]), 4);
    EXPECT_EQ(suffixes[L"0"], 30);
    EXPECT_EQ(suffixes[L"2"], 27);
    EXPECT_EQ(suffixes[L"8"], 1);
    // Four keys, because rows without a suffix are counted under the empty string next to 0, 2 and
    // 8.
    EXPECT_EQ(suffixes.size(), 4u) << "no other suffix";
    // Kept in a vector, so the order in which the symbols stand in the table is checked as well.
    EXPECT_EQ(symbols, (std::vector<std::wstring>{L"/*", L"\"", L"-\""}));
}

TEST(CommandTable, ProjectFileAgreesWithTheTable)
{
    pugi::xml_document doc;
    const std::string& bytes = Testing::SampleCommandsXml();
    ASSERT_TRUE(doc.load_buffer(bytes.data(), bytes.size()));
    const pugi::xml_node root = NHelperXML::childNamed(doc, L"ScriptStrings");
    const pugi::xml_node keywords = NHelperXML::childNamed(root, L"Keywords");

    // The commands in table order, each with its built-in word in English: both directions at once.
    std::vector<std::wstring> commands;
    // Each entry must hold exactly one language, with the English word equal to cmd. A second
    // child of any kind fails the sibling check.
    for (const pugi::xml_node& entry : NHelperXML::childNamed(root, L"Commands").children()) {
        const std::wstring cmd = NHelperXML::attributeText(entry, L"cmd");
        commands.push_back(cmd);
        const pugi::xml_node eng = entry.first_child();
        EXPECT_EQ(NHelperXML::attributeText(eng, L"lang"), L"eng") << NHelper::ws2s(cmd);
        EXPECT_EQ(NHelperXML::attributeText(eng, L"name"), cmd);
        EXPECT_FALSE(eng.next_sibling()) << "no invented words: " << NHelper::ws2s(cmd);
    }
    std::vector<std::wstring> table;
    for (const Row& row : TableRows())
        table.push_back(row.name);
    // Comparing sequences catches a missing, extra, doubled or misplaced command in either the
    // file or the table.
    EXPECT_EQ(commands, table);

    std::set<std::wstring> options;
    for (const pugi::xml_node& entry : NHelperXML::childNamed(keywords, L"CmdOptions").children()) {
        const std::wstring name = NHelperXML::attributeText(entry, L"name");
        options.insert(name);
        const pugi::xml_node eng = entry.first_child();
        EXPECT_EQ(NHelperXML::attributeText(eng, L"lang"), L"eng");
        EXPECT_EQ(NHelperXML::attributeText(eng, L"value"), name);
        EXPECT_FALSE(eng.next_sibling());
    }
    EXPECT_EQ(options, kOptions);

    std::vector<std::wstring> types;
    for (const pugi::xml_node& entry : NHelperXML::childNamed(keywords, L"Types").children())
        types.push_back(NHelperXML::attributeText(entry, L"name"));
    // Order matters here as well, since the words are collected in a vector. Only these five are
    // listed; the words of the other types come from their creating commands.
    EXPECT_EQ(types, (std::vector<std::wstring>{L"all", L"camera", L"backlog", L"screenspace", L"screen"}));
}

TEST(CommandTable, InitWithTheProjectFileRegistersEveryRow)
{
    Testing::CommandMgrGame game;
    Testing::CheckCapture log;
    ASSERT_TRUE(game.Init()) << log.Text();
    EXPECT_EQ(log.Checks(), 0) << log.Text();
    CCommandMgr& mgr = CCommandMgr::GetInstance();
    const CCommandMgr::Data& data = mgr._data;
    // The 390 follows from the table: 335 rows less the 3 symbols leave 332 names, and the 30 + 27
    // + 1 rows with a suffix add 58 more. The symbols are filed in the prefix map instead.
    EXPECT_EQ(data.command_equal_map.size(), 390u);
    EXPECT_EQ(data.command_prefix_map.size(), 3u);
    EXPECT_EQ(data.typeMap.size(), 32u);
    EXPECT_EQ(data.command_map.size(), 335u);
    EXPECT_EQ(data.cmdOptionMap.size(), 49u);
    EXPECT_EQ(mgr.GetLanguage(), L"eng");

    // Each member holds the command of its row, the one filed under its built-in name.
    CommandList& list = mgr.Commands();
    // The same table is expanded a second time, now pairing each built-in name with the address of
    // its member in the list. The addresses point into the live manager, so they are good only
    // while it exists.
    const std::vector<std::pair<std::wstring, const std::shared_ptr<NCommand>*>> members = {
#define ZAV_COMMAND(member, name, ...) {name, &list.member},
#include "Code/88.Managers/CommandMgr/CommandTable.def"
#undef ZAV_COMMAND
    };
    ASSERT_EQ(members.size(), TableRows().size());
    // Both lists come from the same .def file in the same order, so index i means the same row in
    // each. The size check above keeps the index in range.
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Row& row = TableRows()[i];
        const std::shared_ptr<NCommand>& command = *members[i].second;
        ASSERT_TRUE(command) << NHelper::ws2s(row.name);
        EXPECT_EQ(command->getCommandTokenOrigin(), row.name);
        EXPECT_EQ(command->getCommandToken(), row.name) << "the English word is the built-in one";
        // Compares pointers: the list member and the map must share one command object, so that a
        // change made through one shows in the other.
        EXPECT_EQ(data.command_map.at(row.name), command);
        EXPECT_EQ(command->getMinTokens(), row.min);
        // A max of 0 is replaced by min, so a row with {2, 0} reports 2 and 2, while -1 is passed
        // on unchanged.
        EXPECT_EQ(command->getMaxTokens(), row.max == 0 ? row.min : row.max);
        EXPECT_EQ(command->isSymbol(), row.symbol != 0);
        EXPECT_EQ(command->getSuffixes().size(), row.suffix.empty() ? 0u : 1u);
    }
    EXPECT_EQ(list.bookmark->getCommandTokenOrigin(), L"bookmark");
    // The member name and the script word can differ: a quote mark cannot be a C++ name, and else
    // is a keyword, hence line and velse.
    EXPECT_EQ(list.line->getCommandTokenOrigin(), L"\"");
    EXPECT_EQ(list.velse->getCommandTokenOrigin(), L"else");
}

}  // namespace
}  // namespace zav
