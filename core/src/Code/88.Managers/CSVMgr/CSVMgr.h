// The text tables: CSV files of story lines with one column per language. Scripts select the column
// once and read lines by row number or at each table's read position. The column and the read
// positions are line-tracked, so the editor's revert puts them back, and they travel in save
// documents ("TextTables"). Core thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <pugixml.hpp>

#include "Code/00.Core/LineTrackVar.h"
#include "Code/88.Managers/CSVMgr/CsvReader.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

class NFilepath;

class CCSVMgr : public CoreUtility::Singleton<CCSVMgr> {
public:
    struct TableInfo {
        explicit TableInfo(CsvReader parsed) : reader(std::move(parsed)) {}

        CsvReader reader;
        // The data row the next get_next_line reads; below 0 the table is not loaded at this line.
        LineTrackVar<int32_t> next_line_to_read{-1};
    };

    CCSVMgr() = default;

    // Loads the table (a table already loaded is not read again), checks that it has the selected
    // column and sets its read position. False, logged, for a negative position, a missing file or a
    // missing column; a new table without the column stays at -1 until the next update step.
    bool loadcsv(const NFilepath& path, int32_t next_line_to_read);
    // Whether the table's header holds the column; logs the caller's name when not.
    static bool check_column_exists(const CsvReader& reader, const std::wstring& column, const std::wstring& path,
                                    std::wstring_view caller);

    // The row at the table's read position in the selected column, with its index; the position
    // moves on by one. Never loads: a table not loaded gives nothing.
    std::optional<std::pair<int32_t, std::wstring>> get_next_line(const NFilepath& path);
    // The text of a data row in the selected column; the read position stays. A table not loaded yet
    // is loaded first, at read position 0. With logMissingRow off a row that cannot be read is not
    // logged.
    std::optional<std::wstring> get_line(const NFilepath& path, int32_t row, bool logMissingRow = true);
    // As get_line, at a column position and without a column check.
    std::optional<std::wstring> get_line_from_column(const NFilepath& path, int32_t row, int32_t column);
    // The table's read position; nothing for a table not loaded.
    std::optional<int32_t> get_next_line_to_read(const NFilepath& path);

    // 0 refused (empty name), 1 already selected (nothing written), 2 changed.
    int32_t SetColumn(const std::wstring& column);

    // Each update step: trims the column and the read positions to the current script line and drops
    // the tables that are no longer loaded there (all of them, outside play mode, without a column).
    void RevertToCurrentLine();

    // The "TextTables" element of a save document (CSVMgr_save.cpp).
    bool SaveToData(pugi::xml_node node);
    // Called on a fresh manager: selects the saved column and loads each saved table again.
    bool InitFromData(const pugi::xml_node& node);

private:
    // The cell's text with its "{{ }}" groups evaluated; nothing when the table has no such cell.
    static std::optional<std::wstring> ReadCell(const TableInfo& table, int32_t row, int32_t column);

    // Keyed by the path text of each table's NFilepath.
    std::unordered_map<std::wstring, TableInfo> _tables;
    LineTrackVar<std::wstring> _col_to_read;
};

}  // namespace zav
