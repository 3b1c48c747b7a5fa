/*
 * Keeps the stack of running parsers and resolves the different ways of naming one: by position,
 * by unique id, by custom id, or by role such as main, current, parsing, base or topmost. Init has
 * to come first, on an empty stack, and ties the main parser to the first screen space. Roles are
 * mostly held as indices into the stack, so each lookup tests its index before use. The base
 * parser is found through the unique id stored in the current screen space and then cached by
 * index. Two further methods decide whether a script may be loaded at all.
 */
#include "Code/88.Managers/ParserMgr/ParserMgr.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/90.Utility/Check.h"

// A failed check reported under the expression text that logs and tests know, where the C++
// expression would read differently (optional indices, lookups by several steps).
#define PARSERMGR_CHECK(ok, text)                                                                    \
    do {                                                                                              \
        if (!(ok)) {                                                                                  \
            ::zav::ReportFailedCheck(text, __FILE__, __LINE__, __func__, {});                        \
            ::zav::Os::BreakIfDebuggerPresent(false);                                                 \
        }                                                                                             \
    } while (0)

namespace zav {

namespace {

// The sign is tested before the cast, because -1 would otherwise become a huge unsigned number.
// With two parsers, 0 and 1 pass while -1 and 2 fail.
bool IndexOnStack(int64_t index, size_t size) { return index >= 0 && static_cast<uint64_t>(index) < size; }

// The top of the current screen-space stack, without the check an empty stack raises.
std::shared_ptr<Screenspace> CurrentScreenspaceNoCheck()
{
    if (!CoreHelper::SysVars_Exists())
        return {};
    const SysVars::ScreenspaceStack& stack = CoreHelper::SysVars().screenSpaceStack.getCurVal();
    return stack.empty() ? std::shared_ptr<Screenspace>() : stack.back();
}

}  // namespace

CParserMgr::~CParserMgr()
{
    // The root screen space's base parser goes with this manager.
    if (CoreHelper::SysVars_Exists()) {
        auto& stack = CoreHelper::SysVars().screenSpaceStack;
        // Replacing the whole stack drops entries that are not in the default, along with source
        // ids that name parsers of this manager.
        stack.getCurValMod() = stack.getDefaultVal();
    }
}

// Creates the main parser from the initial script and makes it entry 0 with unique id 0. A second
// call is refused while parsers remain on the stack.
bool CParserMgr::Init(SysVars& sysVars, const std::wstring& initialScript)
{
    if (!_parserDeque.empty()) {
        CHECK(_parserDeque.empty());
        return false;
    }
    const NFilepath path = EvalZavPath(L"Scripts/", initialScript);
    std::shared_ptr<Parser> parser = Parser::Create(path.GetFilepathFromTop(), path, ScriptType::MAIN_STACK_SCRIPT);
    if (!parser) {
        ZAV_LOG_ERROR(L"main parser could not be created. filepath: '{}'", path.GetFilepathFromTop());
        return false;
    }
    // No load check and no screen-space check: this is the stack's first entry.
    _parserDeque.push_back(parser);
    _main_parser = parser;
    parser->parserIdx = 0;
    parser->unique_id = 0;

    const SysVars::ScreenspaceStack& stack = sysVars.screenSpaceStack.getCurVal();
    if (stack.empty()) {
        CHECK(!stack.empty());
        return false;
    }
    // This id is what BaseParser and UpdateBaseParserIndex look up when the first screen space is
    // current.
    stack.front()->source_parser_unique_id = parser->unique_id;
    // Id 0 now belongs to the main parser, so numbering goes on from 1.
    _next_unique_id = 1;
    return true;
}

// An empty stack or an index off it gives null without a report, unlike CurParser.
Parser* CParserMgr::CurParserNoCheck() const
{
    return IndexOnStack(_cur_parser_index, _parserDeque.size()) ? _parserDeque[static_cast<size_t>(_cur_parser_index)].get()
                                                                 : nullptr;
}

Parser* CParserMgr::CurParser()
{
    if (_parserDeque.empty()) {
        CHECK(!_parserDeque.empty());
        return nullptr;
    }
    if (!IndexOnStack(_cur_parser_index, _parserDeque.size())) {
        PARSERMGR_CHECK(false, "_parserDeque.size() > _cur_parser_index");
        return nullptr;
    }
    return _parserDeque[static_cast<size_t>(_cur_parser_index)].get();
}

// Having no parsing index is a normal state and gives null quietly. An empty stack, or an index
// that is set but off the stack, is still reported.
Parser* CParserMgr::CurParser_Parsing_Optional()
{
    if (_parserDeque.empty()) {
        CHECK(!_parserDeque.empty());
        return nullptr;
    }
    if (!_cur_parsing_parser_index)
        return nullptr;
    if (!IndexOnStack(*_cur_parsing_parser_index, _parserDeque.size())) {
        PARSERMGR_CHECK(false, "_parserDeque.size() > _cur_parsing_parser_index");
        return nullptr;
    }
    return _parserDeque[static_cast<size_t>(*_cur_parsing_parser_index)].get();
}

// Here a missing parsing index is a failed check too, so callers should expect a parser to be in
// the middle of parsing.
Parser* CParserMgr::CurParser_Parsing()
{
    Parser* parser = CurParser_Parsing_Optional();
    CHECK(parser);
    return parser;
}

Parser* CParserMgr::MainParser()
{
    if (_parserDeque.empty()) {
        CHECK(!_parserDeque.empty());
        return nullptr;
    }
    CHECK(_main_parser);
    return _main_parser.get();
}

// The cached index wins as long as it lies on the stack, even if another screen space has become
// current since; UpdateBaseParserIndex is what renews it then. Without a usable cache the screen
// space's source id is looked up, and if that fails the current parser stands in.
Parser* CParserMgr::BaseParser()
{
    if (_parserDeque.empty()) {
        CHECK(!_parserDeque.empty());
        return nullptr;
    }
    if (IndexOnStack(_base_parser_index, _parserDeque.size()))
        return _parserDeque[static_cast<size_t>(_base_parser_index)].get();

    const std::shared_ptr<Screenspace> screenspace = CurrentScreenspaceNoCheck();
    const std::shared_ptr<Parser> parser =
        screenspace ? GetParserWithUniqueId_Optional(screenspace->source_parser_unique_id) : nullptr;
    if (!parser) {
        CHECK(parser);
        return CurParser();
    }
    // Caching parserIdx relies on it being equal to the parser's position in the deque.
    _base_parser_index = parser->parserIdx;
    return parser.get();
}

Parser* CParserMgr::TopMostParser()
{
    if (_parserDeque.empty()) {
        CHECK(!_parserDeque.empty());
        return nullptr;
    }
    // The search runs from the top down and passes over entries of other script types, so the
    // result need not be the last entry.
    for (auto it = _parserDeque.rbegin(); it != _parserDeque.rend(); ++it)
        if (*it && (*it)->_script_type == ScriptType::MAIN_STACK_SCRIPT)
            return it->get();
    // Init pushes an entry of the wanted type, so getting here means that the stack no longer
    // holds it.
    CHECK(false);
    return MainParser();
}

// Unlike TopMostParser this takes the last entry whatever its type, and it moves state: with three
// parsers both the current and the parsing index become 2.
Parser* CParserMgr::TopMostParserForRead()
{
    if (_parserDeque.empty()) {
        CHECK(!_parserDeque.empty());
        return nullptr;
    }
    _cur_parser_index = static_cast<int32_t>(_parserDeque.size()) - 1;
    _cur_parsing_parser_index = _cur_parser_index;
    return CurParser();
}

std::shared_ptr<Parser> CParserMgr::GetParserAtIndex_Optional(int32_t index) const
{
    if (!IndexOnStack(index, _parserDeque.size()))
        return {};
    return _parserDeque[static_cast<size_t>(index)];
}

Parser* CParserMgr::GetParserAtIndex(int32_t index) const
{
    const std::shared_ptr<Parser> parser = GetParserAtIndex_Optional(index);
    CHECK(parser);
    // The raw pointer outlives the local shared pointer because the stack still owns the parser;
    // it must not be kept beyond the parser's removal.
    return parser.get();
}

std::shared_ptr<Parser> CParserMgr::GetParserWithUniqueId_Optional(int32_t uniqueId) const
{
    // Negative ids stand for no parser, as with a source_script_id of -1.
    if (uniqueId < 0)
        return {};
    for (const auto& parser : _parserDeque)
        if (parser && parser->unique_id == uniqueId)
            return parser;
    return {};
}

// The caller cannot tell a match from the fallback, so an id whose parser has left the stack
// silently yields the current one.
Parser* CParserMgr::GetParserWithUniqueIdOrCur(int32_t uniqueId)
{
    if (const std::shared_ptr<Parser> parser = GetParserWithUniqueId_Optional(uniqueId))
        return parser.get();
    return CurParser();
}

Parser* CParserMgr::GetParserWithUniqueIdOrBase(int32_t uniqueId)
{
    if (const std::shared_ptr<Parser> parser = GetParserWithUniqueId_Optional(uniqueId))
        return parser.get();
    return BaseParser();
}

std::shared_ptr<Parser> CParserMgr::GetParserWithCustomId_Optional(const std::wstring& customId) const
{
    // Ids are compared exactly, including case, and the entry nearest the bottom wins if two are
    // equal.
    for (const auto& parser : _parserDeque)
        if (parser && parser->getCustomId() == customId)
            return parser;
    return {};
}

// An index off the stack is reported and leaves the current index as it was.
void CParserMgr::SetCurParserIndex(uint32_t idx)
{
    if (idx < _parserDeque.size()) {
        _cur_parser_index = static_cast<int32_t>(idx);
        return;
    }
    CHECK(_parserDeque.size() > idx);
}

void CParserMgr::SetParserIndex(int32_t idx)
{
    if (!CoreHelper::CoreVars().gameplaymode.load() || _cur_parsing_parser_index) {
        // A negative index turns huge and is refused like any other index off the stack.
        SetCurParserIndex(static_cast<uint32_t>(idx));
        // Copied from the current index and not from idx, so after a refused idx the parsing index
        // still gets the value that was kept.
        _cur_parsing_parser_index = _cur_parser_index;
        return;
    }
    // Reached only in play mode with no parsing index, so this check fails each time and both
    // indices stay unchanged.
    CHECK(_cur_parsing_parser_index);
}

// Looks the base parser up afresh, ignoring the cached index. If no parser matches, the old index
// is kept.
void CParserMgr::UpdateBaseParserIndex()
{
    const std::shared_ptr<Screenspace> screenspace = CurrentScreenspaceNoCheck();
    const std::shared_ptr<Parser> parser =
        screenspace ? GetParserWithUniqueId_Optional(screenspace->source_parser_unique_id) : nullptr;
    if (!parser) {
        CHECK(parser);
        return;
    }
    _base_parser_index = parser->parserIdx;
}

std::wstring CParserMgr::DumpStack() const
{
    // Reached from failed-check reports: nothing here may raise a check, or the report recurses.
    std::wstring dump = L"[Stack]\n";
    dump += ParseHandler::GetCurParseLineReport();
    dump += L"\n\n";
    // Counts down from the top of the stack without the unsigned index wrapping below zero: three
    // parsers print as 2, 1, 0, and an empty stack prints none.
    for (size_t i = _parserDeque.size(); i-- > 0;) {
        const Parser* parser = _parserDeque[i].get();
        if (!parser)
            continue;
        dump += fmt::format(L"Script {}: {} (id: {}, source id: {}) line: {}\ncmd: {}\nstart: {}\n\n", i,
                            parser->_filepath_from_zav_top.GetFilepathFromTop(), parser->unique_id,
                            parser->source_script_id, parser->readlineno, parser->_curline, parser->starting_point);
    }
    return dump;
}

// Refuses a script whose id equals that of a parser on the stack, then one that matches a
// prevention pattern. Init does not pass through here.
bool CParserMgr::CheckScriptLoadAllowed(const std::wstring& scriptId) const
{
    for (const auto& parser : _parserDeque) {
        if (parser && parser->getCustomId() == scriptId) {
            ZAV_LOG_WARNING(L"script id: '{}' already exists + running. prevent load", scriptId);
            return false;
        }
    }
    return !IsScriptPathPrevented(scriptId);
}

bool CParserMgr::IsScriptPathPrevented(const std::wstring& path) const
{
    if (!CoreHelper::SysVars_Exists())
        return false;
    const std::wstring normalisedId = NFilepath::Normalise(path);
    // Every pattern normalises to a text with a leading slash: an empty one blocks every script.
    for (const std::wstring& pattern : CoreHelper::SysVars().scripts_to_prevent_load.getCurVal()) {
        const std::wstring normalisedPattern = NFilepath::Normalise(pattern);
        // This is a plain text prefix, not a match of whole path parts: a normalised pattern
        // "/scripts/ch1" blocks "/scripts/ch1.txt" and "/scripts/ch10.txt" alike.
        if (normalisedId.starts_with(normalisedPattern)) {
            ZAV_LOG_WARNING(L"script path: '{}' prevented by pattern: '{}'", path, pattern);
            return true;
        }
    }
    return false;
}

}  // namespace zav
