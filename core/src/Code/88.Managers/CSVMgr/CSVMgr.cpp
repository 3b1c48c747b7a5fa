#include "Code/88.Managers/CSVMgr/CSVMgr.h"

#include <memory>
#include <sstream>

#include <fmt/xchar.h>

#include "Code/00.Core/LineTrackHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool CCSVMgr::loadcsv(const NFilepath& path, int32_t next_line_to_read)
{
    if (next_line_to_read < 0) {
        ZAV_LOG_ERROR(L"next_line_to_read: {} < 0", next_line_to_read);
        return false;
    }
    const std::wstring& key = path.GetFilepathFromTop();
    auto table = _tables.find(key);
    if (table == _tables.end()) {
        std::shared_ptr<NStream> stream;
        if (CStreamLoadMgr::Exists())
            stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(path, StreamLifetime::temporary,
                                                                          CStreamLoadMgr::GetPath::data_dir);
        if (!stream) {
            ZAV_LOG_ERROR(L"could not get stream for: {}", key);
            return false;
        }
        std::istringstream bytes(stream->GetData());
        table = _tables.try_emplace(key, CsvReader(bytes)).first;
    }
    if (!check_column_exists(table->second.reader, _col_to_read.getCurVal(), key, L"loadcsv"))
        return false;
    table->second.next_line_to_read.setCurVal(next_line_to_read);
    return true;
}

bool CCSVMgr::check_column_exists(const CsvReader& reader, const std::wstring& column, const std::wstring& path,
                                  std::wstring_view caller)
{
    if (reader.column_index(NHelper::ws2s(column)) >= 0)
        return true;
    ZAV_LOG_ERROR(L"[{}] csv column doesn't exist: '{}' (filename: '{}')", caller, column, path);
    return false;
}

std::optional<std::wstring> CCSVMgr::ReadCell(const TableInfo& table, int32_t row, int32_t column)
{
    const std::optional<std::string_view> cell = table.reader.cell(column, row);
    if (!cell)
        return std::nullopt;
    return CVarParserMgr::EvaluateArgument(NHelper::s2ws(*cell));
}

std::optional<std::pair<int32_t, std::wstring>> CCSVMgr::get_next_line(const NFilepath& path)
{
    const std::wstring& key = path.GetFilepathFromTop();
    const auto found = _tables.find(key);
    if (found == _tables.end()) {
        CLogMgr::Log(CLogMgr::error, std::wstring(L"file not loaded"));
        return std::nullopt;
    }
    TableInfo& table = found->second;
    const std::wstring column = _col_to_read.getCurVal();
    if (!check_column_exists(table.reader, column, key, L"get_next_line"))
        return std::nullopt;
    const int32_t line_to_read = table.next_line_to_read.getCurVal();
    if (line_to_read < 0) {
        CHECK(line_to_read >= 0);
        return std::nullopt;
    }
    if (line_to_read >= table.reader.row_count()) {
        ZAV_LOG_ERROR(L"could not read to line idx: {}", line_to_read);
        return std::nullopt;
    }
    std::optional<std::wstring> text =
        ReadCell(table, line_to_read, table.reader.column_index(NHelper::ws2s(column)));
    if (!text) {
        ZAV_LOG_ERROR(L"could not read line idx: {} (from: '{}')", line_to_read, key);
        return std::nullopt;
    }
    table.next_line_to_read.setCurVal(line_to_read + 1);
    return std::make_pair(line_to_read, std::move(*text));
}

std::optional<std::wstring> CCSVMgr::get_line(const NFilepath& path, int32_t row, bool logMissingRow)
{
    const std::wstring& key = path.GetFilepathFromTop();
    if (!_tables.count(key) && !loadcsv(path, 0))
        return std::nullopt;
    const TableInfo& table = _tables.at(key);
    const std::wstring column = _col_to_read.getCurVal();
    if (!check_column_exists(table.reader, column, key, L"get_line"))
        return std::nullopt;
    // A row number comes from scripts, so a negative one is a bad row like any other.
    std::optional<std::wstring> text = ReadCell(table, row, table.reader.column_index(NHelper::ws2s(column)));
    if (!text && logMissingRow)
        ZAV_LOG_ERROR(L"could not read line idx: {} (from: '{}')", row, key);
    return text;
}

std::optional<std::wstring> CCSVMgr::get_line_from_column(const NFilepath& path, int32_t row, int32_t column)
{
    const std::wstring& key = path.GetFilepathFromTop();
    if (!_tables.count(key) && !loadcsv(path, 0))
        return std::nullopt;
    std::optional<std::wstring> text = ReadCell(_tables.at(key), row, column);
    if (!text)
        ZAV_LOG_ERROR(L"could not read line idx: {} (from: '{}')", row, key);
    return text;
}

std::optional<int32_t> CCSVMgr::get_next_line_to_read(const NFilepath& path)
{
    const auto found = _tables.find(path.GetFilepathFromTop());
    if (found == _tables.end())
        return std::nullopt;
    return found->second.next_line_to_read.getCurVal();
}

int32_t CCSVMgr::SetColumn(const std::wstring& column)
{
    if (column.empty()) {
        CLogMgr::Log(CLogMgr::error, std::wstring(L"cannot have empty column name"));
        return 0;
    }
    if (column == _col_to_read.getCurVal())
        return 1;
    _col_to_read.setCurVal(column);
    return 2;
}

void CCSVMgr::RevertToCurrentLine()
{
    _col_to_read.trim();
    if (!LineTrackHelper::IsGameplayMode() && _col_to_read.getCurVal().empty())
        _tables.clear();
    for (auto table = _tables.begin(); table != _tables.end();) {
        if (table->second.next_line_to_read.getCurVal() < 0)
            table = _tables.erase(table);
        else
            ++table;
    }
}

}  // namespace zav
