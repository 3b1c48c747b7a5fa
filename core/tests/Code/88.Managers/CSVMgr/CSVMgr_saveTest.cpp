/*
 * Checks the saved form of the text-table manager: the selected column and the read positions go
 * into a TextTables element, and a fresh manager restored from it reads on where the saved one
 * stood. Saving adds the element below the node it is given, and restoring looks for it below that
 * same node. A save made without a column restores nothing and still succeeds, while a damaged
 * element is refused with a log text.
 */
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "CSVMgrFixture.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav::Testing {
namespace {

using TextTablesSaveTest = CSVMgrFixture;

TEST_F(TextTablesSaveTest, AFreshManagerGetsBackTheColumnAndEachReadPosition)
{
    // The column eng has index 0 here but 1 in tt.csv, so it has to be looked up by name in each
    // table.
    game.Write("Data/Scripts/other.csv", "eng\na\nb\n");
    game.Write("Data/Scripts/nocolumn.csv", "jap\nx\n");
    mgr->SetColumn(L"eng");
    ASSERT_TRUE(mgr->loadcsv(Table(), 2));
    ASSERT_TRUE(mgr->loadcsv(NFilepath(L"Scripts/other.csv"), 1));
    // Still at -1 until the next update step: left out, so the save loads again.
    ASSERT_FALSE(mgr->loadcsv(NFilepath(L"Scripts/nocolumn.csv"), 0));

    pugi::xml_document doc;
    pugi::xml_node root = NHelperXML::appendChild(doc, L"Save");
    ASSERT_TRUE(mgr->SaveToData(root));
    const pugi::xml_node tables = NHelperXML::childNamed(root, L"TextTables");
    EXPECT_EQ(NHelperXML::attributeText(tables, L"_col_to_read"), L"eng");
    EXPECT_EQ(std::distance(tables.children().begin(), tables.children().end()), 2);

    CCSVMgr loaded;
    checks.emplace();
    ASSERT_TRUE(loaded.InitFromData(root));
    // The answer 1 proves that the restore selected eng; a manager without a selection would
    // answer 2.
    EXPECT_EQ(loaded.SetColumn(L"eng"), 1);
    EXPECT_EQ(loaded.get_next_line_to_read(Table()), 2);
    EXPECT_EQ(loaded.get_next_line_to_read(NFilepath(L"Scripts/other.csv")), 1);
    // No loadcsv was called on this manager: the restore made the rows available as well as the
    // position.
    EXPECT_EQ(loaded.get_next_line(Table()), std::make_pair(2, std::wstring(L"three")));
    EXPECT_EQ(loaded.get_next_line_to_read(NFilepath(L"Scripts/nocolumn.csv")), std::nullopt);
    EXPECT_EQ(checks->Checks(), 0);
}

TEST_F(TextTablesSaveTest, WithoutAColumnTheElementStaysEmptyAndRestoresNothing)
{
    pugi::xml_document doc;
    pugi::xml_node root = NHelperXML::appendChild(doc, L"Save");
    ASSERT_TRUE(mgr->SaveToData(root));
    const pugi::xml_node tables = NHelperXML::childNamed(root, L"TextTables");
    ASSERT_TRUE(tables);
    // The element must exist even with nothing to store, since a restore fails without it. The
    // column attribute is left out and not written empty, because an empty one is refused too.
    EXPECT_TRUE(tables.attributes().begin() == tables.attributes().end());
    EXPECT_TRUE(tables.children().begin() == tables.children().end());

    CCSVMgr loaded;
    EXPECT_TRUE(loaded.InitFromData(root));
    EXPECT_EQ(loaded.SetColumn(L"eng"), 2);
}

TEST_F(TextTablesSaveTest, ADamagedElementIsNamedBeforeItsCheckFails)
{
    // The last field is the number of failed checks expected: 1 where the element itself is
    // malformed, 0 where a table's file cannot be fetched, which is only logged but still makes
    // the restore fail.
    const struct {
        const char* xml;
        const char* error;
        long checks;
    } cases[] = {
        {"<Save/>", "save holds no \"TextTables\"", 1},
        {"<Save><TextTables _col_to_read=\"\"/></Save>", "save's \"TextTables\" has an empty \"_col_to_read\"", 1},
        {"<Save><TextTables _col_to_read=\"eng\"><Tables/></TextTables></Save>",
         "save's \"TextTables\" holds 'Tables' where a \"Table\" belongs", 1},
        {"<Save><TextTables _col_to_read=\"eng\"><Table zav_filepath_from_top=\"/scripts/none.csv\"/></TextTables>"
         "</Save>",
         "could not get stream for: /scripts/none.csv", 0},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml)) << c.xml;
        CCSVMgr loaded;
        checks.emplace();
        EXPECT_FALSE(loaded.InitFromData(doc.first_child())) << c.xml;
        EXPECT_EQ(checks->Count(c.error), 1) << c.xml << "\n" << checks->Text();
        EXPECT_EQ(checks->Checks(), c.checks) << c.xml;
    }
}

}  // namespace
}  // namespace zav::Testing
