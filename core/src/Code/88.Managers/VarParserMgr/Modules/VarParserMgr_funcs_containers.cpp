// The container functions of scripts: lists, hash maps, and lists and hash maps read from the game's
// JSON and CSV files.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <nlohmann/json.hpp>

#include "Code/88.Managers/CSVMgr/CsvReader.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VarParserMgr/DataFileBounds.h"
#include "Code/88.Managers/VarParserMgr/Modules/VarParserMgr_funcs_checks.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Utf8.h"

namespace zav {

// Named, so a unity batch of sources does not mix these with another file's helpers.
namespace ContainerFuncs {
namespace {

using namespace FuncChecks;
using Calc::HashMapToken;
using Calc::ListToken;
using Calc::Token;
using Calc::VarParser;
using TokenPtr = std::shared_ptr<Token>;

TokenPtr Copy(const Token& value) { return TokenPtr(value.Clone()); }

// Hash-map keys: a STRING's text, a number's text as scripts print it ("3", "1.500000").
std::wstring KeyText(const Token& key) { return key.GetDebugString(); }

// An index argument checked against the list; null when it lies in 0 to size - 1.
TokenPtr RefuseIndex(VarParser& parser, int32_t index, const ListToken& list)
{
    const auto size = static_cast<int64_t>(list._content.size());
    if (index >= 0 && index < size)
        return nullptr;
    if (size == 0)
        return Failed(parser, fmt::format(L"index: '{}' out of range. list is empty", index));
    return Failed(parser, fmt::format(L"index: '{}' out of range: [0, {}]", index, size - 1));
}

// A list and an element's position in it, the first two of a function's count arguments.
struct ListPosition {
    ListToken* list = nullptr;
    int32_t index = 0;
    // The function's answer when the arguments are unusable or the position is outside the list.
    TokenPtr refused;
};

ListPosition PositionIn(const Args& args, size_t count, VarParser& parser)
{
    ListPosition at;
    at.list = AsList(args, 0);
    if (args.size() != count || !at.list || !IsNumber(args, 1)) {
        at.refused = InvalidInput(parser);
        return at;
    }
    at.index = ToInt32(*args[1]);
    at.refused = RefuseIndex(parser, at.index, *at.list);
    return at;
}

// Whether one more element fits and a copy of the value may be made; null when both hold.
TokenPtr RefusePush(VarParser& parser, const ListToken& list, const Token& value)
{
    const auto size = static_cast<int64_t>(list._content.size()) + 1;
    if (size > kMaxListElements)
        return ListTooLarge(parser, size);
    return RefuseCopies(parser, value, 1);
}

TokenPtr process_zeVarFromString(const Args& args, VarParser& parser)
{
    if (!HasType(args, 0, TokenType::STRING))
        return InvalidInput(parser);
    auto name = std::make_shared<Token>();
    name->type = TokenType::IDENTIFIER;
    name->literal = args[0]->GetDebugString();
    return name;
}

TokenPtr process_zeCopyDeep(const Args& args, VarParser& parser)
{
    if (args.empty())
        return InvalidInput(parser);
    if (TokenPtr refused = RefuseCopies(parser, *args[0], 1))
        return refused;
    return Copy(*args[0]);
}

TokenPtr process_zeCreateVarList(const Args& args, VarParser& parser)
{
    if (!IsNumber(args, 0) || HasType(args, 1, TokenType::undefined))
        return InvalidInput(parser);
    const int32_t count = ToInt32(*args[0]);
    if (count < 0)
        return InvalidInput(parser);
    if (count > kMaxListElements)
        return ListTooLarge(parser, count);
    // Only a single value is copied into every element; further arguments are not used.
    const bool withValue = args.size() == 2;
    if (withValue && count > 0) {
        if (TokenPtr refused = RefuseCopies(parser, *args[1], count))
            return refused;
    }
    auto list = std::make_shared<ListToken>();
    for (int32_t i = 0; i < count; ++i)
        list->_content.push_back(withValue ? Copy(*args[1]) : std::make_shared<Token>(Token::UndefinedToken()));
    return list;
}

// A copy of the value goes to the list's front or back.
template <bool Front>
TokenPtr process_zeListPush(const Args& args, VarParser& parser)
{
    ListToken* list = AsList(args, 0);
    if (args.size() != 2 || !list)
        return InvalidInput(parser);
    if (TokenPtr refused = RefusePush(parser, *list, *args[1]))
        return refused;
    if constexpr (Front)
        list->_content.push_front(Copy(*args[1]));
    else
        list->_content.push_back(Copy(*args[1]));
    return args[0];
}

// The second list's elements themselves are appended: both lists then share them.
TokenPtr process_zeListAppendBack(const Args& args, VarParser& parser)
{
    ListToken* list = AsList(args, 0);
    const ListToken* other = AsList(args, 1);
    if (args.size() != 2 || !list || !other)
        return InvalidInput(parser);
    const auto size = static_cast<int64_t>(list->_content.size() + other->_content.size());
    if (size > kMaxListElements)
        return ListTooLarge(parser, size);
    // A list appended to itself doubles once.
    const std::deque<TokenPtr> appended = other->_content;
    list->_content.insert(list->_content.end(), appended.begin(), appended.end());
    return args[0];
}

// The list's front or back element goes. Bad arguments to the back's fail without a message, unlike
// the other list functions; scripts see that.
template <bool Front>
TokenPtr process_zeListPop(const Args& args, VarParser& parser)
{
    ListToken* list = AsList(args, 0);
    if (args.size() != 1 || !list)
        return Front ? InvalidInput(parser) : Invalid();
    if (list->_content.empty())
        return Failed(parser, L"list is empty");
    if constexpr (Front)
        list->_content.pop_front();
    else
        list->_content.pop_back();
    return args[0];
}

TokenPtr process_zeListPushAt(const Args& args, VarParser& parser)
{
    const ListPosition at = PositionIn(args, 3, parser);
    if (at.refused)
        return at.refused;
    if (TokenPtr refused = RefusePush(parser, *at.list, *args[2]))
        return refused;
    at.list->_content.insert(at.list->_content.begin() + at.index, Copy(*args[2]));
    return args[0];
}

TokenPtr process_zeListPopAt(const Args& args, VarParser& parser)
{
    const ListPosition at = PositionIn(args, 2, parser);
    if (at.refused)
        return at.refused;
    at.list->_content.erase(at.list->_content.begin() + at.index);
    return args[0];
}

// Types count: a CSV cell is the STRING "3", which the number 3 does not equal.
TokenPtr process_zeListIndexWithHashKeyValue(const Args& args, VarParser& parser)
{
    const ListToken* list = AsList(args, 0);
    if (args.size() != 3 || !list || !VarParser::IsStringOrNumber(*args[1]))
        return InvalidInput(parser);
    const std::wstring key = KeyText(*args[1]);
    for (size_t i = 0; i < list->_content.size(); ++i) {
        const auto* map = dynamic_cast<const HashMapToken*>(list->_content[i].get());
        if (!map || map->type != TokenType::HASH_MAP)
            continue;
        const auto found = map->_content.find(key);
        if (found != map->_content.end() && found->second && found->second->Equals(*args[2]))
            return MakeInteger(static_cast<double>(i));
    }
    return MakeInteger(-1);
}

TokenPtr process_zeListIndexEmptyFirst(const Args& args, VarParser& parser)
{
    const ListToken* list = AsList(args, 0);
    if (args.size() != 1 || !list)
        return InvalidInput(parser);
    for (size_t i = 0; i < list->_content.size(); ++i) {
        const Token* element = list->_content[i].get();
        if (!element)
            continue;
        const auto* map = dynamic_cast<const HashMapToken*>(element);
        if (element->type == TokenType::undefined || (map && map->_content.empty()))
            return MakeInteger(static_cast<double>(i));
    }
    return MakeInteger(-1);
}

// Characters of a text (code points), elements of a list, entries of a hash map; nothing for any
// other value.
std::optional<size_t> SizeOf(const Args& args)
{
    if (args.size() != 1)
        return std::nullopt;
    if (args[0]->type == TokenType::STRING)
        return args[0]->GetDebugString().size();
    if (const ListToken* list = AsList(args, 0))
        return list->_content.size();
    if (const HashMapToken* map = AsHashMap(args, 0))
        return map->_content.size();
    return std::nullopt;
}

TokenPtr process_zeSize(const Args& args, VarParser& parser)
{
    const std::optional<size_t> size = SizeOf(args);
    return size ? MakeInteger(static_cast<double>(*size)) : InvalidInput(parser);
}

TokenPtr process_zeIsEmpty(const Args& args, VarParser& parser)
{
    const std::optional<size_t> size = SizeOf(args);
    return size ? MakeBool(*size == 0) : InvalidInput(parser);
}

TokenPtr process_zeClear(const Args& args, VarParser& parser)
{
    if (args.size() != 1)
        return InvalidInput(parser);
    if (ListToken* list = AsList(args, 0))
        list->_content.clear();
    else if (HashMapToken* map = AsHashMap(args, 0))
        map->_content.clear();
    else
        return Failed(parser, fmt::format(L"invalid token type: {}", args[0]->TypeToString()));
    return args[0];
}

TokenPtr process_zeShuffle(const Args& args, VarParser& parser)
{
    ListToken* list = AsList(args, 0);
    if (args.size() != 1 || !list)
        return InvalidInput(parser);
    auto& content = list->_content;
    for (size_t i = 1; i < content.size(); ++i) {
        const size_t k = std::uniform_int_distribution<size_t>(0, i)(NHelper::RandomGenerator());
        if (k != i)
            std::swap(content[i], content[k]);
    }
    return args[0];
}

TokenPtr process_zeCreateVarHashMap(const Args& args, VarParser& parser)
{
    if (!args.empty())
        return InvalidInput(parser);
    return std::make_shared<HashMapToken>();
}

// ---- Files of the game ----

// The file named by a single STRING argument, from the game's data; nothing, without a message, for
// other arguments, and nothing with "failed to load" for a file that cannot be had.
struct GameFile {
    std::wstring pathText;
    std::shared_ptr<NStream> stream;
};

std::optional<GameFile> LoadGameFile(const Args& args, VarParser& parser)
{
    if (args.size() != 1 || args[0]->type != TokenType::STRING)
        return std::nullopt;
    GameFile file{args[0]->GetDebugString(), nullptr};
    // The loader refuses a path that climbs out of the game.
    if (CStreamLoadMgr::Exists())
        file.stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(NFilepath(file.pathText),
                                                                           StreamLifetime::temporary,
                                                                           CStreamLoadMgr::GetPath::data_dir);
    if (!file.stream) {
        parser.AddError(fmt::format(L"failed to load: '{}'", file.pathText));
        return std::nullopt;
    }
    return file;
}

// A JSON value as tokens; null when it holds a node kind without a token or nests deeper than the
// tokens may (then tooDeep is set). level is the value's own level, the document being level 1.
TokenPtr json_to_hashmap_dfs(const nlohmann::json& value, int32_t level, bool& tooDeep)
{
    using Kind = nlohmann::json::value_t;
    switch (value.type()) {
    case Kind::null:
        return std::make_shared<Token>(Token::UndefinedToken());
    case Kind::boolean:
        return MakeBool(value.get<bool>());
    case Kind::number_integer:
    case Kind::number_unsigned: {
        // Beyond 32 bits an integer keeps its value as a FLOAT, as an integer lexeme does in scripts.
        const double number = value.get<double>();
        const bool fits = number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max();
        return std::make_shared<Token>(fits ? TokenType::INTEGER : TokenType::FLOAT, number);
    }
    case Kind::number_float:
        return std::make_shared<Token>(TokenType::FLOAT, value.get<double>());
    case Kind::string:
        return std::make_shared<Token>(Token::StringToken(NHelper::s2ws(value.get_ref<const std::string&>())));
    case Kind::array:
    case Kind::object: {
        if (level > Calc::kMaxNestingDepth) {
            tooDeep = true;
            return nullptr;
        }
        if (value.is_array()) {
            auto list = std::make_shared<ListToken>();
            for (const auto& element : value) {
                TokenPtr converted = json_to_hashmap_dfs(element, level + 1, tooDeep);
                if (!converted)
                    return nullptr;
                list->_content.push_back(std::move(converted));
            }
            return list;
        }
        auto map = std::make_shared<HashMapToken>();
        for (const auto& [name, member] : value.items()) {
            TokenPtr converted = json_to_hashmap_dfs(member, level + 1, tooDeep);
            if (!converted)
                return nullptr;
            map->_content.insert_or_assign(NHelper::s2ws(name), std::move(converted));
        }
        return map;
    }
    default:
        ZAV_LOG_ERROR("json holds a node of kind '{}', which no script value can hold", value.type_name());
        CHECK(false, fmt::format("unhandled json node type: '{}'", value.type_name()));
        return nullptr;
    }
}

TokenPtr process_zeCreateVarHashMapFromJson(const Args& args, VarParser& parser)
{
    const std::optional<GameFile> file = LoadGameFile(args, parser);
    if (!file)
        return Invalid();
    if (const std::wstring refusal = DataFileBounds::CheckJson(file->stream->GetData()); !refusal.empty())
        return Failed(parser, fmt::format(L"data file '{}' refused: {}", file->pathText, refusal));
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(file->stream->GetData());
    } catch (const nlohmann::json::exception& error) {
        // The parser's words name the reason: the byte it stopped at, or a number past a double's range.
        return Failed(parser, fmt::format(L"invalid json. filepath: '{}'. error: '{}'", file->pathText,
                                          Utf8::DecodeEscaped(error.what())));
    }
    bool tooDeep = false;
    const TokenPtr value = json_to_hashmap_dfs(document, 1, tooDeep);
    if (tooDeep) {
        ZAV_LOG_ERROR(L"json nests deeper than {} levels: '{}'", Calc::kMaxNestingDepth, file->pathText);
        return Failed(parser, fmt::format(L"invalid json. filepath: '{}'", file->pathText));
    }
    if (!value)
        return Invalid();
    if (value->type != TokenType::HASH_MAP) {
        // Data, not the engine, is wrong here: one error, and the script goes on.
        ZAV_LOG_ERROR(L"json is no object at its top level: '{}'", file->pathText);
        return Invalid();
    }
    return value;
}

static_assert(DataFileBounds::kMaxValues == FuncChecks::kMaxListElements, "a data file makes what one call may");

// A cell as a script text. Most cells are ASCII: their quoted literal is built in place, without the
// passes through a wide copy that a large table would pay for on every cell.
TokenPtr CellToken(const std::string& cell)
{
    if (!std::all_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::make_shared<Token>(Token::StringToken(NHelper::s2ws(cell)));
    auto token = std::make_shared<Token>();
    token->type = TokenType::STRING;
    std::wstring& literal = token->literal;
    literal.resize(cell.size() + 2);
    literal.front() = L'"';
    std::copy(cell.begin(), cell.end(), literal.begin() + 1);
    literal.back() = L'"';
    return token;
}

// The CSV file of the single argument; nothing when it cannot be had or a data row has another
// number of cells than the header (then "invalid csv").
std::optional<CsvReader> LoadCsv(const Args& args, VarParser& parser, std::wstring& pathText)
{
    const std::optional<GameFile> file = LoadGameFile(args, parser);
    if (!file)
        return std::nullopt;
    pathText = file->pathText;
    std::istringstream bytes(file->stream->GetData());
    CsvReader reader(bytes);
    if (const std::wstring refusal = DataFileBounds::CheckCsv(reader); !refusal.empty()) {
        parser.AddError(fmt::format(L"data file '{}' refused: {}", pathText, refusal));
        return std::nullopt;
    }
    const size_t columns = reader.column_names().size();
    for (int32_t i = 0; i < reader.row_count(); ++i) {
        if (reader.row(i).size() != columns) {
            parser.AddError(fmt::format(L"invalid csv. filepath: '{}'", pathText));
            return std::nullopt;
        }
    }
    return reader;
}

// The header's names as script texts, converted once for every row.
std::vector<std::wstring> ColumnNames(const CsvReader& reader)
{
    std::vector<std::wstring> names;
    names.reserve(reader.column_names().size());
    for (const std::string& name : reader.column_names())
        names.push_back(NHelper::s2ws(name));
    return names;
}

// A data row as a hash map from column name to cell; a later column of the same name wins.
TokenPtr RowMap(const std::vector<std::wstring>& names, const CsvReader::Row& cells)
{
    auto map = std::make_shared<HashMapToken>();
    map->_content.reserve(names.size());
    for (size_t column = 0; column < names.size(); ++column)
        map->_content.insert_or_assign(names[column], CellToken(cells[column]));
    return map;
}

TokenPtr CellList(const CsvReader::Row& cells)
{
    auto list = std::make_shared<ListToken>();
    for (const std::string& cell : cells)
        list->_content.push_back(CellToken(cell));
    return list;
}

// Each data row's map under the text of its first cell; a later row of the same first cell wins.
TokenPtr process_zeCreateVarHashMapFromCsv(const Args& args, VarParser& parser)
{
    std::wstring pathText;
    const std::optional<CsvReader> reader = LoadCsv(args, parser, pathText);
    if (!reader)
        return Invalid();
    if (reader->column_names().size() < 2)
        return Failed(parser, fmt::format(L"invalid csv. filepath: '{}'", pathText));
    const std::vector<std::wstring> names = ColumnNames(*reader);
    auto map = std::make_shared<HashMapToken>();
    map->_content.reserve(static_cast<size_t>(reader->row_count()));
    for (int32_t i = 0; i < reader->row_count(); ++i)
        map->_content.insert_or_assign(NHelper::s2ws(reader->row(i).front()), RowMap(names, reader->row(i)));
    return map;
}

TokenPtr process_zeCreateVarListFromCsv(const Args& args, VarParser& parser)
{
    std::wstring pathText;
    const std::optional<CsvReader> reader = LoadCsv(args, parser, pathText);
    if (!reader)
        return Invalid();
    const std::vector<std::wstring> names = ColumnNames(*reader);
    auto list = std::make_shared<ListToken>();
    for (int32_t i = 0; i < reader->row_count(); ++i)
        list->_content.push_back(RowMap(names, reader->row(i)));
    return list;
}

// The header's cells, then each data row's cells; a file without rows gives an empty list.
TokenPtr process_zeCreateVarArrayFromCsv(const Args& args, VarParser& parser)
{
    std::wstring pathText;
    const std::optional<CsvReader> reader = LoadCsv(args, parser, pathText);
    if (!reader)
        return Invalid();
    auto list = std::make_shared<ListToken>();
    if (reader->column_names().empty())
        return list;
    list->_content.push_back(CellList(reader->column_names()));
    for (int32_t i = 0; i < reader->row_count(); ++i)
        list->_content.push_back(CellList(reader->row(i)));
    return list;
}

TokenPtr process_zeHashMapHasKey(const Args& args, VarParser& parser)
{
    const HashMapToken* map = AsHashMap(args, 0);
    if (args.size() != 2 || !map || !VarParser::IsStringOrNumber(*args[1]))
        return InvalidInput(parser);
    return MakeBool(map->_content.count(KeyText(*args[1])) > 0);
}

TokenPtr process_zeHashMapEraseKey(const Args& args, VarParser& parser)
{
    HashMapToken* map = AsHashMap(args, 0);
    if (args.size() != 2 || !map || !VarParser::IsStringOrNumber(*args[1]))
        return InvalidInput(parser);
    const std::wstring key = KeyText(*args[1]);
    if (map->_content.erase(key) == 0)
        return Failed(parser, fmt::format(L"hashmap does not contain key: '{}'", key));
    return args[0];
}

}  // namespace
}  // namespace ContainerFuncs

void CVarParserMgr::InitFuncs_Containers()
{
    using namespace ContainerFuncs;
    RegisterFunction(L"zeVarFromString", &process_zeVarFromString);
    RegisterFunction(L"zeCopyDeep", &process_zeCopyDeep);
    RegisterFunction(L"zeCreateVarList", &process_zeCreateVarList);
    RegisterFunction(L"zeListPushFront", &process_zeListPush<true>);
    RegisterFunction(L"zeListPushBack", &process_zeListPush<false>);
    RegisterFunction(L"zeListAppendBack", &process_zeListAppendBack);
    RegisterFunction(L"zeListPopFront", &process_zeListPop<true>);
    RegisterFunction(L"zeListPopBack", &process_zeListPop<false>);
    RegisterFunction(L"zeListPushAt", &process_zeListPushAt);
    RegisterFunction(L"zeListPopAt", &process_zeListPopAt);
    RegisterFunction(L"zeListIndexWithHashKeyValue", &process_zeListIndexWithHashKeyValue);
    RegisterFunction(L"zeListIndexEmptyFirst", &process_zeListIndexEmptyFirst);
    RegisterFunction(L"zeCreateVarHashMap", &process_zeCreateVarHashMap);
    RegisterFunction(L"zeCreateVarHashMapFromJson", &process_zeCreateVarHashMapFromJson);
    RegisterFunction(L"zeCreateVarHashMapFromCsv", &process_zeCreateVarHashMapFromCsv);
    RegisterFunction(L"zeCreateVarListFromCsv", &process_zeCreateVarListFromCsv);
    RegisterFunction(L"zeCreateVarArrayFromCsv", &process_zeCreateVarArrayFromCsv);
    RegisterFunction(L"zeHashMapHasKey", &process_zeHashMapHasKey);
    RegisterFunction(L"zeHashMapEraseKey", &process_zeHashMapEraseKey);
    RegisterFunction(L"zeSize", &process_zeSize);
    RegisterFunction(L"zeClear", &process_zeClear);
    RegisterFunction(L"zeIsEmpty", &process_zeIsEmpty);
    RegisterFunction(L"zeShuffle", &process_zeShuffle);
}

}  // namespace zav
