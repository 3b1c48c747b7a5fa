// The bounds a game's data file (JSON or CSV) keeps to before it becomes script values: those a
// script call meets. Each check gives the reason for a refusal, naming the bound, or nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zav {

class CsvReader;

class DataFileBounds {
public:
    // Values one file may make, as one script call may: containers, their elements and members.
    static constexpr int64_t kMaxValues = 1000000;
    // Members of any one object or columns of a table, each a named entry like a variable.
    static constexpr int64_t kMaxMembers = 100000;
    // Characters of any one text or name.
    static constexpr int64_t kMaxTextLength = 1000000;

    // Reads the JSON text without keeping any of it, stopping at the first bound passed; a syntax
    // error is left to the parser.
    static std::wstring CheckJson(std::string_view bytes);
    // The table as the script forms make it: a map per row, a text per cell.
    static std::wstring CheckCsv(const CsvReader& reader);
};

}  // namespace zav
