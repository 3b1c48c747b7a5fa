/*
 * Measures a data file against the bounds and answers with a reason text, empty when nothing is
 * refused. JSON runs through an event handler that holds only counters and returns false to stop
 * the parse at the first bound passed. A table comes already read, so its size is worked out from
 * row and column counts before any cell is looked at.
 */
#include "Code/88.Managers/VarParserMgr/DataFileBounds.h"

#include <vector>

#include <fmt/xchar.h>
#include <nlohmann/json.hpp>

#include "Code/88.Managers/CSVMgr/CsvReader.h"

namespace zav {

namespace {

using json = nlohmann::json;

// UTF-8 bytes to characters: every byte but a continuation byte starts one.
int64_t Characters(std::string_view text)
{
    int64_t count = 0;
    // The two bytes C3 A9 count once: masked with C0 they give C0 and 80, and 80 marks a
    // continuation.
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::wstring TooManyValues()
{
    return fmt::format(L"more than {} values (list elements, members and texts together)",
                       DataFileBounds::kMaxValues);
}

std::wstring TextTooLong() { return fmt::format(L"a text of more than {} characters", DataFileBounds::kMaxTextLength); }

// Counts as it reads: every value, the members of each open object, the length of each text.
class JsonCensus final : public nlohmann::json_sax<json> {
public:
    std::wstring refusal;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t& text) override { return Text(text) && Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(); }
    bool key(string_t& name) override
    {
        if (!Text(name))
            return false;
        // A name counts toward the innermost open object, not as a value; its value is counted by
        // its own event. A repeated name counts again.
        if (!_open.empty() && ++_open.back() > DataFileBounds::kMaxMembers) {
            refusal = fmt::format(L"an object of more than {} members", DataFileBounds::kMaxMembers);
            return false;
        }
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return Close(); }
    // Leaves the refusal empty, which is how a syntax error differs from a passed bound.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool Value()
    {
        if (++_values > DataFileBounds::kMaxValues) {
            refusal = TooManyValues();
            return false;
        }
        return true;
    }
    bool Text(const std::string& text)
    {
        // Characters never outnumber bytes, so the walk is needed only for long texts: 600000
        // two-byte characters are 1200000 bytes, yet pass.
        if (static_cast<int64_t>(text.size()) > DataFileBounds::kMaxTextLength &&
            Characters(text) > DataFileBounds::kMaxTextLength) {
            refusal = TextTooLong();
            return false;
        }
        return true;
    }
    bool Open()
    {
        // The container itself is a value: [1, 2] makes three.
        if (!Value())
            return false;
        // Arrays push a counter too, though it stays 0, so that Close can pop for either kind.
        _open.push_back(0);
        return true;
    }
    bool Close()
    {
        if (!_open.empty())
            _open.pop_back();
        return true;
    }

    int64_t _values = 0;
    // The members each open container has had so far.
    std::vector<int64_t> _open;
};

}  // namespace

std::wstring DataFileBounds::CheckJson(std::string_view bytes)
{
    JsonCensus census;
    json::sax_parse(bytes, &census);
    return census.refusal;
}

std::wstring DataFileBounds::CheckCsv(const CsvReader& reader)
{
    const int64_t columns = static_cast<int64_t>(reader.column_names().size());
    if (columns > kMaxMembers)
        return fmt::format(L"a table of more than {} columns", kMaxMembers);
    // The largest form: a list of the header and every row, each a list of its cells.
    const int64_t rows = int64_t{reader.row_count()} + 1;
    // With 3 columns and 4 data rows, rows is 5 and the total 1 + 5 * 4 = 21.
    if (1 + rows * (columns + 1) > kMaxValues)
        return TooManyValues();
    // Index -1 stands for the header.
    for (int64_t i = -1; i < rows - 1; ++i)
        for (const std::string& cell : i < 0 ? reader.column_names() : reader.row(static_cast<int32_t>(i)))
            if (static_cast<int64_t>(cell.size()) > kMaxTextLength && Characters(cell) > kMaxTextLength)
                return TextTooLong();
    return {};
}

}  // namespace zav
