/*
 * Pins down how the text-table manager reads cells from CSV tables: at a stored read position, by
 * row number or by column index, with its refusals and their log texts. Most tests share a fixture
 * table with the header jap,eng and three data rows, so row 0 is ichi/one. A column has to be
 * selected before a table loads; a read at the position needs a loaded table, while a read by
 * number loads it itself. Outside play mode the selection, loads and reads are tied to the script
 * line, and a revert undoes the later ones.
 */
#include "Code/88.Managers/CSVMgr/CSVMgr.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "CSVMgrFixture.h"
#include "Code/89.Misc/Helper.h"
#include "Support/LogCapture.h"

namespace zav::Testing {
namespace {

TEST(CSVMgrTest, ALineOfATableThatCannotBeFetchedIsNothing)
{
    LogCapture capture;
    CCSVMgr mgr;
    EXPECT_FALSE(mgr.get_line(NFilepath(L"Tables/Lines.csv"), 0).has_value());
    EXPECT_FALSE(mgr.get_line(NFilepath(L"Tables/Lines.csv"), 3, false).has_value());
    // Both reads report the missing stream, the second too although its last argument is false:
    // that flag silences the row error, not this one. The path is logged in lower case with a
    // leading slash.
    EXPECT_EQ(capture.Count("could not get stream for: /tables/lines.csv"), 2) << capture.Text();
}

using TextTablesTest = CSVMgrFixture;

TEST_F(TextTablesTest, ReadsAtTheReadPositionMoveOnUntilTheLastRow)
{
    // SetColumn answers 2 when the selection changes, 1 when the name is already selected and 0
    // when it refuses the name.
    EXPECT_EQ(mgr->SetColumn(L"eng"), 2);
    ASSERT_TRUE(mgr->loadcsv(Table(), 0));
    const std::optional<std::pair<int32_t, std::wstring>> expected[] = {
        std::make_pair(0, L"one"), std::make_pair(1, L"two"), std::make_pair(2, L"three"), std::nullopt};
    // Three reads use up rows 0 to 2. The fourth finds position 3 past the last row, logs one
    // error and leaves the position at 3.
    for (const auto& read : expected)
        EXPECT_EQ(mgr->get_next_line(Table()), read);
    EXPECT_EQ(checks->Count("could not read to line idx: 3\n("), 1) << checks->Text();
    EXPECT_EQ(mgr->get_next_line_to_read(Table()), 3);

    // Loading again moves the position without reading the file again.
    game.Remove("Data/Scripts/tt.csv");
    ASSERT_TRUE(mgr->loadcsv(Table(), 1));
    // With the file gone, this text can only come from the table held in memory.
    EXPECT_EQ(mgr->get_next_line(Table()), std::make_pair(1, std::wstring(L"two")));
}

TEST_F(TextTablesTest, RowsByNumberLeaveTheReadPosition)
{
    mgr->SetColumn(L"eng");
    // Not loaded yet: the read loads the table at position 0.
    EXPECT_EQ(mgr->get_line(Table(), 1), L"two");
    EXPECT_EQ(mgr->get_next_line_to_read(Table()), 0);
    // A change of column keeps the loaded table and its position; later reads take the new column,
    // so row 2 gives san instead of three.
    EXPECT_EQ(mgr->SetColumn(L"jap"), 2);
    EXPECT_EQ(mgr->get_line(Table(), 2), L"san");
    // The column is given by index here, 1 for eng, whatever column is selected.
    EXPECT_EQ(mgr->get_line_from_column(Table(), 0, 1), L"one");
    EXPECT_EQ(mgr->get_next_line_to_read(Table()), 0);
}

// A file ending with an empty line has a last row of one cell; a row number is a script's value.
TEST_F(TextTablesTest, ARowThatCannotBeReadIsNothingWithOneError)
{
    game.Write("Data/Scripts/tt.csv", "jap,eng\nichi,one\nni,two\nsan,three\n\n");
    mgr->SetColumn(L"eng");
    // The trailing empty line adds row 3 with a single cell, so eng at index 1 is absent there.
    // Loading at that position still succeeds.
    ASSERT_TRUE(mgr->loadcsv(Table(), 3));
    // This has to precede the array below, whose initialisers make the reads: all four errors are
    // already in this one capture when the loop starts.
    checks.emplace();
    const struct {
        const char* what;
        std::optional<std::wstring> text;
        const char* error;
    } cases[] = {
        {"short row", mgr->get_line(Table(), 3), "could not read line idx: 3 (from: '/scripts/tt.csv')\n("},
        {"negative row", mgr->get_line(Table(), -1), "could not read line idx: -1 (from: '/scripts/tt.csv')\n("},
        {"past the end", mgr->get_line(Table(), 4), "could not read line idx: 4 (from: '/scripts/tt.csv')\n("},
        {"column past the row", mgr->get_line_from_column(Table(), 0, 2),
         "could not read line idx: 0 (from: '/scripts/tt.csv')\n("},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, std::nullopt) << c.what;
        EXPECT_EQ(checks->Count(c.error), 1) << c.what << "\n" << checks->Text();
    }
    // At the read position the short row is refused alike, and the position stays.
    checks.emplace();
    EXPECT_EQ(mgr->get_next_line(Table()), std::nullopt);
    EXPECT_EQ(checks->Count("could not read line idx: 3 (from: '/scripts/tt.csv')"), 1) << checks->Text();
    EXPECT_EQ(mgr->get_next_line_to_read(Table()), 3);
    EXPECT_EQ(checks->Checks(), 0);

    // The text box's quiet read.
    checks.emplace();
    EXPECT_EQ(mgr->get_line(Table(), 9, false), std::nullopt);
    EXPECT_EQ(checks->Count("could not read line idx"), 0) << checks->Text();
}

TEST_F(TextTablesTest, CellsHaveTheirExpressionsEvaluatedAndOuterQuotesRemoved)
{
    // The second row passes two stages: the CSV rules turn the tripled quotes into "hi" with one
    // pair left, then the manager strips that outer pair.
    game.Write("Data/Scripts/cells.csv", "eng\n{{my_name}} is precious.\n\"\"\"hi\"\"\"\n");
    mgr->SetColumn(L"eng");
    EXPECT_EQ(mgr->get_line(NFilepath(L"Scripts/cells.csv"), 0), L"fufu is precious.");
    EXPECT_EQ(mgr->get_line(NFilepath(L"Scripts/cells.csv"), 1), L"hi");
}

TEST_F(TextTablesTest, RefusalsAreLoggedAndChangeNothing)
{
    const auto csv = [](const wchar_t* path) { return NFilepath(path); };
    // The calls are stored and run one by one because each needs its own capture. Their order
    // counts: the case with no column selected must run before the one that selects 'Eng', and
    // that selection lasts beyond the loop.
    const struct {
        const char* what;
        std::function<bool()> call;
        const char* error;
    } cases[] = {
        {"negative position", [&] { return mgr->loadcsv(Table(), -1); }, "next_line_to_read: -1 < 0\n("},
        {"missing file", [&] { return mgr->loadcsv(csv(L"Scripts/none.csv"), 0); },
         "could not get stream for: /scripts/none.csv\n("},
        {"no column selected", [&] { return mgr->loadcsv(Table(), 0); },
         "[loadcsv] csv column doesn't exist: '' (filename: '/scripts/tt.csv')\n("},
        {"column of another case", [&] { return mgr->SetColumn(L"Eng") == 2 && mgr->loadcsv(Table(), 0); },
         "[loadcsv] csv column doesn't exist: 'Eng' (filename: '/scripts/tt.csv')"},
        {"reading a table not loaded", [&] { return mgr->get_next_line(csv(L"Scripts/other.csv")).has_value(); },
         "file not loaded"},
        {"empty column", [&] { return mgr->SetColumn(L"") != 0; }, "cannot have empty column name"},
    };
    for (const auto& c : cases) {
        checks.emplace();
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(checks->Count(c.error), 1) << c.what << "\n" << checks->Text();
        EXPECT_EQ(checks->Checks(), 0) << c.what;
    }
    // The answer 1 shows that 'Eng' is still selected, so the refused empty name did not replace
    // it.
    EXPECT_EQ(mgr->SetColumn(L"Eng"), 1);
    // The table that failed its column check waits at -1 for the next update step.
    EXPECT_EQ(mgr->get_next_line_to_read(Table()), -1);
    mgr->RevertToCurrentLine();
    EXPECT_EQ(mgr->get_next_line_to_read(Table()), std::nullopt);
    EXPECT_EQ(mgr->get_next_line_to_read(NFilepath(L"Scripts/none.csv")), std::nullopt);
}

TEST_F(TextTablesTest, OutsidePlayModeTheTablesFollowTheScriptLine)
{
    lines.SetLine(2);
    mgr->SetColumn(L"eng");
    lines.SetLine(5);
    ASSERT_TRUE(mgr->loadcsv(Table(), 0));
    lines.SetLine(6);
    mgr->get_next_line(Table());
    lines.SetLine(7);
    mgr->get_next_line(Table());
    mgr->RevertToCurrentLine();
    EXPECT_EQ(mgr->get_next_line_to_read(Table()), 2);

    // Back between the reads: the earlier position.
    lines.SetLine(6);
    mgr->RevertToCurrentLine();
    EXPECT_EQ(mgr->get_next_line_to_read(Table()), 1);
    // Back before the load: the table goes.
    lines.SetLine(4);
    mgr->RevertToCurrentLine();
    EXPECT_EQ(mgr->get_next_line_to_read(Table()), std::nullopt);
    // Loaded again, then back before the column was selected: every table goes.
    lines.SetLine(5);
    ASSERT_TRUE(mgr->loadcsv(Table(), 0));
    lines.SetLine(1);
    mgr->RevertToCurrentLine();
    EXPECT_EQ(mgr->get_next_line_to_read(Table()), std::nullopt);
    EXPECT_EQ(mgr->SetColumn(L"eng"), 2);
}

TEST_F(TextTablesTest, InPlayModeNothingReverts)
{
    lines.SetGameplayMode(true, 10);
    mgr->SetColumn(L"eng");
    ASSERT_TRUE(mgr->loadcsv(Table(), 0));
    mgr->get_next_line(Table());
    // Outside play mode such a jump back followed by a revert drops tables and selection. Here the
    // position stays 1 and selecting eng again answers 1.
    lines.SetLine(0);
    mgr->RevertToCurrentLine();
    EXPECT_EQ(mgr->get_next_line_to_read(Table()), 1);
    EXPECT_EQ(mgr->SetColumn(L"eng"), 1);
}

}  // namespace
}  // namespace zav::Testing
