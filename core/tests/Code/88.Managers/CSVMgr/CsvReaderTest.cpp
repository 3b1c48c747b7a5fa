#include "Code/88.Managers/CSVMgr/CsvReader.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Rows = std::vector<std::vector<std::string>>;

CsvReader Read(const std::string& bytes)
{
    std::istringstream input(bytes);
    return CsvReader(input);
}

// Every row the reader holds, the header first; nothing for a file without rows (a row always has a
// cell, so an empty header means there is none).
Rows AllRows(const CsvReader& reader)
{
    Rows rows;
    if (reader.column_names().empty())
        return rows;
    rows.push_back(reader.column_names());
    for (int32_t i = 0; i < reader.row_count(); ++i)
        rows.push_back(reader.row(i));
    return rows;
}

TEST(CsvReaderTest, BytesMakeTheTable)
{
    const std::string longCell(65534, 'x');
    const struct {
        std::string bytes;
        Rows rows;
    } cases[] = {
        {"jap,eng\nA,B\n", {{"jap", "eng"}, {"A", "B"}}},
        {"jap,eng\r\nA,B\r\n", {{"jap", "eng"}, {"A", "B"}}},
        // A carriage return goes wherever it stands, also between quotes; alone it ends no row.
        {"\"a\r,b\"\n", {{"a,b"}}},
        {"jap,eng\rA,B\r", {{"jap", "engA", "B"}}},
        // Empty lines are rows of one empty cell; a last line break adds none.
        {"h\n\nx\n", {{"h"}, {""}, {"x"}}},
        {"h\nx\n\n", {{"h"}, {"x"}, {""}}},
        {"h\nx\n", {{"h"}, {"x"}}},
        {"h\nx", {{"h"}, {"x"}}},
        // Quotes: a quoted part must start the cell; doubled quotes inside one become single.
        {"\"a,b\",c", {{"a,b", "c"}}},
        {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
        {"\"\"", {{""}}},
        {"\"", {{"\""}}},
        {"ab\"c,d", {{"ab\"c", "d"}}},
        {"ab\"\"c", {{"ab\"\"c"}}},
        {"\"ab\"cd", {{"\"ab\"cd"}}},
        {" \"a,b\"", {{" \"a", "b\""}}},
        // An unbalanced quote ends with its line.
        {"\"a\nb\"", {{"\"a"}, {"b\""}}},
        {"h\n\"a\nb,c\n", {{"h"}, {"\"a"}, {"b", "c"}}},
        // The byte-order mark only at the start of a file of three bytes or more.
        {"\xEF\xBB\xBFjap,eng\n", {{"jap", "eng"}}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB", {{"\xEF\xBB"}}},
        {"", {}},
        {"jap,eng\n", {{"jap", "eng"}}},
        {"a,b\nc\nd,e,f\n", {{"a", "b"}, {"c"}, {"d", "e", "f"}}},
        // A quoted part running over the 64 KiB read block stays one cell.
        {longCell + ",\"q,r\"\n1,2\n", {{longCell, "q,r"}, {"1", "2"}}},
    };
    for (const auto& c : cases) {
        const CsvReader reader = Read(c.bytes);
        EXPECT_EQ(AllRows(reader), c.rows) << c.bytes.substr(0, 40);
        EXPECT_EQ(reader.row_count(), c.rows.empty() ? 0 : static_cast<int32_t>(c.rows.size()) - 1)
            << c.bytes.substr(0, 40);
    }
}

TEST(CsvReaderTest, ColumnsAreFoundByTheirExactBytes)
{
    const struct {
        std::string bytes;
        std::string name;
        int32_t index;
    } cases[] = {
        {"jap,eng\nA,B\n", "eng", 1},
        {"jap,eng\nA,B\n", "Eng", -1},
        // The rightmost of a repeated name.
        {"x,x\n1,2\n", "x", 1},
        {"\"eng\"\n", "eng", 0},
        {"jap, eng\n", " eng", 1},
        {"jap, eng\n", "eng", -1},
        {"", "", -1},
        {"", "eng", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.bytes).column_index(c.name), c.index) << c.bytes << " / " << c.name;
}

TEST(CsvReaderTest, ACellThatARowLacksIsNothing)
{
    // The last row of a file ending with an empty line has one cell.
    const CsvReader reader = Read("jap,eng\nA,B\n\n");
    ASSERT_EQ(reader.row_count(), 2);
    EXPECT_EQ(reader.cell(1, 0), "B");
    EXPECT_EQ(reader.cell(0, 1), "");
    EXPECT_EQ(reader.cell(1, 1), std::nullopt);
    EXPECT_EQ(reader.cell(-1, 0), std::nullopt);
    EXPECT_EQ(reader.cell(0, 2), std::nullopt);
    EXPECT_EQ(reader.cell(0, -1), std::nullopt);
    EXPECT_TRUE(reader.row(2).empty());
    EXPECT_TRUE(reader.row(-1).empty());
}

}  // namespace
}  // namespace zav
