// Making the Lua state: its bounded allocator, the confined and bounded standard libraries,
// and the ten engine functions Lua code calls.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <lua.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/ScriptLogLine.h"

namespace zav {

// Named, so that these cannot meet another file's helpers in a unity build.
namespace LuaState {
namespace {

using RunLimits = CExternScriptMgr::RunLimits;

// Every allocation of the state is counted; growth past the bound is refused, which Lua reports as
// "not enough memory". For a new block ptr is null and oldSize names the kind of object.
void* CountingAlloc(void* limitsPtr, void* ptr, size_t oldSize, size_t newSize)
{
    RunLimits& limits = *static_cast<RunLimits*>(limitsPtr);
    const size_t held = ptr ? oldSize : 0;
    if (newSize == 0) {
        std::free(ptr);
        limits.memoryUsed -= held;
        return nullptr;
    }
    if (newSize > held && newSize - held > limits.memoryBytes - std::min(limits.memoryUsed, limits.memoryBytes))
        return nullptr;
    void* block = std::realloc(ptr, newSize);
    if (block)
        limits.memoryUsed = limits.memoryUsed - held + newSize;
    return block;
}

// An error outside any protected call: Lua aborts the program when this returns.
int Panic(lua_State* L)
{
    const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "error object is not a string";
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message);
    std::fflush(stderr);
    return 0;
}

// ---- The engine functions ----

// Arguments: a string is a Lua string or number; a number is a number or a text Lua reads as one.
bool ArgsAreStrings(lua_State* L, int count)
{
    if (lua_gettop(L) != count)
        return false;
    for (int i = 1; i <= count; ++i)
        if (!lua_isstring(L, i))
            return false;
    return true;
}

int InputError(lua_State* L) { return luaL_error(L, "input error"); }

// A command line from Lua is bounded as the lines macros make: a longer text is refused before any
// of it is converted or parsed. Counted in characters, as the engine counts text.
bool WithinLineBound(lua_State* L, int index)
{
    size_t bytes = 0;
    const char* text = lua_tolstring(L, index, &bytes);
    if (bytes <= ParseHandler::kMaxMacroTextLength)
        return true;
    size_t characters = 0;
    for (size_t i = 0; i < bytes && characters <= ParseHandler::kMaxMacroTextLength; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++characters;
    return characters <= ParseHandler::kMaxMacroTextLength;
}

int LineTooLong(lua_State* L)
{
    return luaL_error(L, "lua: a command line longer than %d characters; refused",
                      static_cast<int>(ParseHandler::kMaxMacroTextLength));
}

std::wstring ArgText(lua_State* L, int index) { return NHelper::s2ws(lua_tostring(L, index)); }

// Cut toward zero into the 32-bit range; NaN names no parser.
int32_t ToParserId(lua_Number number)
{
    if (std::isnan(number))
        return -1;
    const double cut = std::trunc(static_cast<double>(number));
    if (cut <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (cut >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(cut);
}

// The parser whose line runs, else the base parser; -1 (the manager's own choice) with no parser.
int32_t SourceParserId()
{
    if (!CParserMgr::Exists())
        return -1;
    CParserMgr& parsers = CParserMgr::GetInstance();
    if (const Parser* parsing = parsers.CurParser_Parsing_Optional())
        return parsing->unique_id;
    if (!parsers.HasMainParser())
        return -1;
    const Parser* base = parsers.BaseParser();
    return base ? base->unique_id : -1;
}

// The script line that ran the Lua, and the line of a Lua file whose code called: what the messages
// of a line that Lua hands on name.
std::wstring LuaLineMadeAt(lua_State* L)
{
    const std::wstring at = CLogMgr::ScriptLineAt();
    std::wstring file;
    lua_Debug caller;
    if (lua_getstack(L, 1, &caller) && lua_getinfo(L, "Sl", &caller) && caller.currentline > 0 &&
        (caller.source[0] == '@' || caller.source[0] == '='))
        file = fmt::format(L"{}:{}", NHelper::s2ws(caller.source + 1), caller.currentline);
    if (at.empty() || file.empty())
        return at.empty() ? file : at + L" (the Lua run here)";
    return fmt::format(L"{} (the Lua of {}, run from here)", at, file);
}

// Hands the line to the parser manager, which runs it now or at the end of the parser pass.
void RunLuaLine(lua_State* L, const std::wstring& line)
{
    ParseHandler::ParseInfo info = ParseHandler::ParseInfo::CreateFromLine(line, ParseType::non_script);
    info.source = L"lua";
    info.made_at = LuaLineMadeAt(L);
    ParseHandler::RunAsTemporary(std::move(info), SourceParserId(), false);
}

// The engine call, with an exception of the engine's turned into a Lua error. The error is raised
// after the catch, once the exception object is gone.
template <typename Call>
int Guarded(lua_State* L, Call call)
{
    std::string failure;
    int results = 0;
    try {
        results = call();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty())
        return luaL_error(L, "%s", failure.c_str());
    return results;
}

int LuaSignalExternalParseComplete(lua_State* L)
{
    if (lua_gettop(L) != 1 || !lua_isnumber(L, 1))
        return InputError(L);
    const int32_t id = ToParserId(lua_tonumber(L, 1));
    return Guarded(L, [id] {
        CExternScriptMgr::ZeSignalExternalParseComplete(id);
        return 0;
    });
}

int LuaCmd(lua_State* L)
{
    if (!ArgsAreStrings(L, 1))
        return InputError(L);
    if (!WithinLineBound(L, 1))
        return LineTooLong(L);
    const std::wstring line = ArgText(L, 1);
    return Guarded(L, [L, &line] {
        RunLuaLine(L, line);
        return 0;
    });
}

int LuaGetVar(lua_State* L)
{
    if (!ArgsAreStrings(L, 1))
        return InputError(L);
    const std::wstring name = ArgText(L, 1);
    std::string value;
    const int results = Guarded(L, [&] {
        std::wstring text = L"undefined";
        if (CVarParserMgr::Exists())
            if (const auto token = CVarParserMgr::GetInstance().getVariableValue(name, false))
                text = token->GetDebugString();
        value = NHelper::ws2s(text);
        return 1;
    });
    lua_pushlstring(L, value.data(), value.size());
    return results;
}

// "<command> name = value"; a value or name that would make a second command runs nothing.
template <const wchar_t* Command>
int LuaSetter(lua_State* L)
{
    if (!ArgsAreStrings(L, 2))
        return InputError(L);
    if (!WithinLineBound(L, 1) || !WithinLineBound(L, 2))
        return LineTooLong(L);
    const std::wstring line = fmt::format(L"{} {} = {}", Command, ArgText(L, 1), ArgText(L, 2));
    bool single = true;
    const int results = Guarded(L, [&] {
        single = ParseHandler::commands_from_line(line).size() <= 1;
        if (single)
            RunLuaLine(L, line);
        return 0;
    });
    if (!single)
        return InputError(L);
    return results;
}

constexpr wchar_t kVar[] = L"var";
constexpr wchar_t kDataVar[] = L"datavar";
constexpr wchar_t kGlobalVar[] = L"globalvar";

int LuaLog(lua_State* L)
{
    if (!ArgsAreStrings(L, 1))
        return InputError(L);
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    const std::string entry = NHelper::ScriptLogLine(std::string_view(text, length), "lua: ");
    return Guarded(L, [&entry] {
        CLogMgr::Log(CLogMgr::normal, std::string_view(entry));
        return 0;
    });
}

// The system error command on "[Lua error]" and the text; a message box with the text alone (the
// script's stack says nothing to the player). Outside play mode both refuse.
template <bool Error>
int LuaSystem(lua_State* L)
{
    if (!ArgsAreStrings(L, 1))
        return InputError(L);
    const std::wstring text = ArgText(L, 1);
    return Guarded(L, [&text] {
        if (!Error) {
            if (!CmdHandlers::RequirePlayMode())
                CoreHelper::App().ShowNativeMessageBox(NHelper::ws2s(text), std::string());
            return 0;
        }
        ParseInfo info;
        info.tokens = {L"SystemError", L"[Lua error]\n" + text};
        info.line = info.tokens[0] + L" " + info.tokens[1];
        info.line_non_parsed = info.line;
        info.parse_type = ParseType::non_script;
        info.source_parser_unique_id = SourceParserId();
        NCommands::Execute_SystemError(info);
        return 0;
    });
}

// Whether the stream loader gives the game file; the path is taken from the game's top folder.
int LuaFileExists(lua_State* L)
{
    if (!ArgsAreStrings(L, 1))
        return InputError(L);
    const std::wstring text = ArgText(L, 1);
    bool exists = false;
    const int results = Guarded(L, [&] {
        if (CStreamLoadMgr::Exists())
            exists = CStreamLoadMgr::GetInstance().get_stream_createIfNone(
                         NFilepath(text), StreamLifetime::temporary, CStreamLoadMgr::GetPath::data_dir) != nullptr;
        return 1;
    });
    lua_pushboolean(L, exists ? 1 : 0);
    return results;
}

// An engine function that starts a run (zeCmd of a Lua line) leaves a stop raised in it going on,
// once the function's own frame, and what it holds, is gone.
template <lua_CFunction Function>
int PassingStopOn(lua_State* L)
{
    const int results = Function(L);
    CExternScriptMgr::PassOnStop(L);
    return results;
}

// Run protected: opening the libraries can run out of memory.
int OpenLibrariesAndFunctions(lua_State* L)
{
    luaL_openlibs(L);
    CExternScriptMgr::ConfineLibraries(L);
    CExternScriptMgr::BoundLibraries(L);

    lua_register(L, "zeSignalExternalParseComplete", LuaSignalExternalParseComplete);
    lua_register(L, "zeCmd", PassingStopOn<LuaCmd>);
    lua_register(L, "zeGetVar", LuaGetVar);
    lua_register(L, "zeSetVar", PassingStopOn<LuaSetter<kVar>>);
    lua_register(L, "zeSetDataVar", PassingStopOn<LuaSetter<kDataVar>>);
    lua_register(L, "zeSetGlobalVar", PassingStopOn<LuaSetter<kGlobalVar>>);
    lua_register(L, "zeLog", LuaLog);
    lua_register(L, "zeSystemMessage", LuaSystem<false>);
    lua_register(L, "zeSystemError", LuaSystem<true>);
    lua_register(L, "zeFileExists", LuaFileExists);
    return 0;
}

}  // namespace
}  // namespace LuaState

void CExternScriptMgr::InitLuaState()
{
    using namespace LuaState;
    CloseLuaState();
    _restart_pending = false;
    p_lua = lua_newstate(CountingAlloc, &_limits);
    if (!p_lua) {
        ZAV_LOG_ERROR("lua state could not be created");
        return;
    }
    lua_atpanic(p_lua, Panic);
    InstallRunHook(p_lua);
    lua_pushcfunction(p_lua, OpenLibrariesAndFunctions);
    if (lua_pcall(p_lua, 0, 0, 0) != LUA_OK) {
        ZAV_LOG_ERROR("lua state could not be created: {}",
                      lua_type(p_lua, -1) == LUA_TSTRING ? lua_tostring(p_lua, -1) : "unknown error");
        CloseLuaState();
    }
}

}  // namespace zav
