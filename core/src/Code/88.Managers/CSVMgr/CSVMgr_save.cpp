// The text tables in a save document: the selected column and each table's read position.
#include <fmt/xchar.h>

#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

// Writes the element even when no column is selected: InitFromData takes a save without
// "TextTables" as broken, but an element without the column attribute as a valid state with
// nothing to load.
bool CCSVMgr::SaveToData(pugi::xml_node node)
{
    pugi::xml_node tables = NHelperXML::appendChild(node, L"TextTables");
    const std::wstring column = _col_to_read.getCurVal();
    if (column.empty())
        return true;
    NHelperXML::appendAttribute(tables, L"_col_to_read", std::wstring_view(column));
    for (auto& [key, table] : _tables) {
        // A table whose load failed its column check would fail the load of the save: it is not
        // loaded at this line anyway.
        const int32_t position = table.next_line_to_read.getCurVal();
        if (position < 0)
            continue;
        pugi::xml_node child = NHelperXML::appendChild(tables, L"Table");
        // The map key is the path text itself, so InitFromData can build the NFilepath from it
        // again.
        NHelperXML::appendAttribute(child, L"zav_filepath_from_top", std::wstring_view(key));
        NHelperXML::appendAttribute(child, L"next_line_to_read", position);
    }
    return true;
}

bool CCSVMgr::InitFromData(const pugi::xml_node& doc)
{
    const pugi::xml_node node = NHelperXML::childNamed(doc, L"TextTables");
    if (!node) {
        ZAV_LOG_ERROR(L"save holds no \"TextTables\"");
        CHECK(node);
        return false;
    }
    if (!node.attribute("_col_to_read"))
        return true;
    const std::wstring col = NHelperXML::attributeText(node, L"_col_to_read");
    if (col.empty()) {
        ZAV_LOG_ERROR(L"save's \"TextTables\" has an empty \"_col_to_read\"");
        CHECK(!col.empty());
        return false;
    }
    // Column first, then the tables: loadcsv checks each table against the selected column. The
    // old tables are dropped because loadcsv does not read a table again that is already loaded.
    _col_to_read.setCurVal(col);
    _tables.clear();
    // The first wrong element or failed table ends the load with false. Nothing is rolled back
    // then: the column and the tables loaded before it stay. An element without children is valid
    // and leaves no tables.
    for (const pugi::xml_node& table_node : node.children()) {
        const std::wstring name = NHelperXML::name(table_node);
        if (name != L"Table") {
            ZAV_LOG_ERROR(L"save's \"TextTables\" holds '{}' where a \"Table\" belongs", name);
            CHECK_FAILED("tstring(table_node.name()) == L\"Table\"");
            return false;
        }
        const int32_t position = NHelperXML::attributeInt(table_node, L"next_line_to_read");
        const NFilepath path(NHelperXML::attributeText(table_node, L"zav_filepath_from_top"));
        if (!loadcsv(path, position))
            return false;
    }
    return true;
}

}  // namespace zav
