/*
 * Splits a stream into rows of cells in one pass at construction, then answers lookups from the
 * stored rows. The header stays in the same list as the data, so data row i sits at index i + 1,
 * and a map from header text to position is built once after parsing. Lookups outside the table
 * give an empty row, -1 or nothing, so callers need no range check of their own.
 */
#include "Code/88.Managers/CSVMgr/CsvReader.h"

#include <algorithm>
#include <array>

namespace zav {

// Named, so a unity batch of sources does not mix these with another file's helpers.
namespace CsvFormat {
namespace {

constexpr char kSeparator = ',';
constexpr char kQuote = '"';
constexpr std::streamsize kBlockSize = 65536;

// A cell quoted at both ends loses the outer quotes, and each doubled quote inside becomes one.
std::string FinishCell(std::string cell)
{
    if (cell.size() < 2 || cell.front() != kQuote || cell.back() != kQuote)
        return cell;
    std::string result;
    result.reserve(cell.size() - 2);
    // Walks between the outer quotes: "a""b" becomes a"b. The i + 2 test keeps the closing quote
    // from counting as the second half of a pair.
    for (size_t i = 1; i + 1 < cell.size(); ++i) {
        result += cell[i];
        if (cell[i] == kQuote && i + 2 < cell.size() && cell[i + 1] == kQuote)
            ++i;
    }
    return result;
}

const CsvReader::Row& EmptyRow()
{
    static const CsvReader::Row empty;
    return empty;
}

}  // namespace
}  // namespace CsvFormat

CsvReader::CsvReader(std::istream& input)
{
    Parse(input);
    if (_rows.empty())
        return;
    const Row& header = _rows.front();
    for (size_t i = 0; i < header.size(); ++i)
        _header_index.insert_or_assign(header[i], static_cast<int32_t>(i));
}

void CsvReader::Parse(std::istream& input)
{
    // The size comes from seeking to the end; a stream that cannot seek reports -1 and is read as
    // a table without rows.
    input.seekg(0, std::ios::end);
    std::streamoff remaining = input.tellg();
    input.seekg(0, std::ios::beg);
    if (remaining < 0)
        return;
    if (remaining > 2) {
        std::array<char, 3> mark{};
        input.read(mark.data(), 3);
        if (input.gcount() == 3 && mark == std::array<char, 3>{'\xEF', '\xBB', '\xBF'})
            remaining -= 3;
        else {
            input.clear();
            input.seekg(0, std::ios::beg);
        }
    }

    std::string cell;
    Row row;
    bool quoted = false;
    std::string block(static_cast<size_t>(CsvFormat::kBlockSize), '\0');
    while (remaining > 0) {
        input.read(block.data(), std::min<std::streamoff>(remaining, CsvFormat::kBlockSize));
        const std::streamsize got = input.gcount();
        if (got <= 0)
            break;
        remaining -= got;
        for (std::streamsize i = 0; i < got; ++i) {
            const char c = block[static_cast<size_t>(i)];
            // A quote counts as quoting only in a cell that begins with one, so a"b,c still splits
            // at the comma. A doubled quote flips the state twice and leaves it as it was.
            if (c == CsvFormat::kQuote) {
                if (cell.empty() || cell.front() == CsvFormat::kQuote)
                    quoted = !quoted;
                cell += c;
            } else if (c == CsvFormat::kSeparator) {
                if (quoted) {
                    cell += c;
                } else {
                    row.push_back(CsvFormat::FinishCell(std::move(cell)));
                    // A moved-from string has no guaranteed content, so it is cleared before the
                    // next cell.
                    cell.clear();
                }
            } else if (c == '\n') {
                // Ends the row even inside quotes: a cell never spans lines.
                row.push_back(CsvFormat::FinishCell(std::move(cell)));
                cell.clear();
                _rows.push_back(std::move(row));
                row.clear();
                quoted = false;
            } else if (c != '\r') {
                cell += c;
            }
        }
    }
    // Stores a last row that has no LF. After a final LF both are empty and no extra row appears,
    // while a file ending in "a," still gets its empty second cell.
    if (!cell.empty() || !row.empty()) {
        row.push_back(CsvFormat::FinishCell(std::move(cell)));
        _rows.push_back(std::move(row));
    }
}

int32_t CsvReader::row_count() const { return _rows.empty() ? 0 : static_cast<int32_t>(_rows.size() - 1); }

int32_t CsvReader::column_index(std::string_view name) const
{
    const auto found = _header_index.find(name);
    return found == _header_index.end() ? -1 : found->second;
}

const CsvReader::Row& CsvReader::column_names() const { return _rows.empty() ? CsvFormat::EmptyRow() : _rows.front(); }

const CsvReader::Row& CsvReader::row(int32_t i) const
{
    if (i < 0 || i >= row_count())
        return CsvFormat::EmptyRow();
    return _rows[static_cast<size_t>(i) + 1];
}

std::optional<std::string_view> CsvReader::cell(int32_t column, int32_t i) const
{
    // A row out of range comes back empty, so the column test below covers that case too.
    const Row& cells = row(i);
    if (column < 0 || static_cast<size_t>(column) >= cells.size())
        return std::nullopt;
    return std::string_view(cells[static_cast<size_t>(column)]);
}

}  // namespace zav
