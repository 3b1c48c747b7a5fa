// The engine's one CSV format: the bytes of a file as a table of cells whose first row names the
// columns. Comma separated, double quotes, LF ends a row, CR dropped, a leading UTF-8 byte-order mark
// skipped, nothing trimmed. Cells stay bytes (UTF-8 by convention). Read only; core thread.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

class CsvReader {
public:
    using Row = std::vector<std::string>;

    // Reads the whole stream; nothing refers to it afterwards.
    explicit CsvReader(std::istream& input);

    // Data rows, the header not counted; 0 for a file without rows.
    int32_t row_count() const;
    // The position of the header cell equal to the name byte for byte (the rightmost when the header
    // repeats it), or -1.
    int32_t column_index(std::string_view name) const;
    // The header's cells; empty for a file without rows.
    const Row& column_names() const;
    // The cells of data row i; empty outside 0 to row_count() - 1.
    const Row& row(int32_t i) const;
    // The cell at a column position of data row i; nothing when the row has no such cell (a short
    // row, as a file's trailing empty line gives) or no such row.
    std::optional<std::string_view> cell(int32_t column, int32_t i) const;

private:
    void Parse(std::istream& input);

    std::vector<Row> _rows;
    std::map<std::string, int32_t, std::less<>> _header_index;
};

}  // namespace zav
