// What keeps every Lua run bounded: the count hook, the stop no script code can catch (pcall,
// xpcall, coroutine.resume and load hand it on), the step-counted pattern functions, the bounded
// loops of string.rep and the table functions, and os.exit.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include <fmt/format.h>
#include <lua.hpp>

#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/ExternScriptMgr/LuaLibraryLoops.h"
#include "Code/88.Managers/ExternScriptMgr/LuaPatternMatch.h"
#include "Platform/Os.h"

namespace zav {

// Named, so that these cannot meet another file's helpers in a unity build.
namespace LuaBounds {
namespace {

using RunLimits = CExternScriptMgr::RunLimits;
using RunStop = CExternScriptMgr::RunStop;

constexpr int kHookInstructions = 10000;

// The error value of a stopped run: its address is private to the engine, and the script has no
// way to make a light userdata.
char g_stopValue = 0;

RunLimits& LimitsOf(lua_State* L)
{
    void* limits = nullptr;
    lua_getallocf(L, &limits);
    return *static_cast<RunLimits*>(limits);
}

// Every few thousand instructions, also in coroutines (they inherit the hook); at every
// instruction of a thread once its run is stopped.
void CountHook(lua_State* L, lua_Debug*) { CExternScriptMgr::CheckRunBetweenInstructions(L); }

// pcall and xpcall as the base library has them (yielding inside works), except that a stopped
// run is stopped again here instead of reported as caught.
int FinishProtectedCall(lua_State* L, int status, lua_KContext extra)
{
    CExternScriptMgr::PassOnStop(L);
    if (status != LUA_OK && status != LUA_YIELD) {
        lua_pushboolean(L, 0);
        lua_pushvalue(L, -2);
        return 2;
    }
    return lua_gettop(L) - static_cast<int>(extra);
}

int Pcall(lua_State* L)
{
    luaL_checkany(L, 1);
    lua_pushboolean(L, 1);
    lua_insert(L, 1);
    const int status = lua_pcallk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, 0, FinishProtectedCall);
    return FinishProtectedCall(L, status, 0);
}

// The script's message handler (upvalue 1); a stopped run's error passes it by. An error the hook
// raises reaches the handler while hooks are off, so a handler run then could never be stopped.
int MessageHandler(lua_State* L)
{
    if (LimitsOf(L).stop != RunStop::none) {
        lua_pushlightuserdata(L, &g_stopValue);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int Xpcall(lua_State* L)
{
    const int count = lua_gettop(L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, MessageHandler, 1);
    lua_replace(L, 2);
    // The function, the handler, then true, the function and its arguments.
    lua_pushboolean(L, 1);
    lua_pushvalue(L, 1);
    lua_rotate(L, 3, 2);
    const int status = lua_pcallk(L, count - 2, LUA_MULTRET, 2, 2, FinishProtectedCall);
    return FinishProtectedCall(L, status, 2);
}

// The library's function (upvalue 1) on the arguments; a stop inside it goes on past it.
int PassingStopOn(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    CExternScriptMgr::PassOnStop(L);
    return lua_gettop(L);
}

// The game ends as the endGame command ends it, with the writes the engine makes on its way out;
// no line of the script runs after it.
int OsExit(lua_State* L)
{
    NCommands::Execute_endGame(ParseInfo{});
    return CExternScriptMgr::StopRun(L, RunStop::exit);
}

// The player's environment is not the game's to read.
int OsGetenv(lua_State* L)
{
    luaL_checkstring(L, 1);
    lua_pushnil(L);
    return 1;
}

// table[field] becomes the function, with the table's old value as its upvalue 1. The table is on
// top of the stack.
void PassStopOn(lua_State* L, const char* field)
{
    lua_getfield(L, -1, field);
    lua_pushcclosure(L, PassingStopOn, 1);
    lua_setfield(L, -2, field);
}

void SetFunction(lua_State* L, const char* field, lua_CFunction function)
{
    lua_pushcfunction(L, function);
    lua_setfield(L, -2, field);
}

}  // namespace
}  // namespace LuaBounds

void CExternScriptMgr::InstallRunHook(lua_State* L)
{
    lua_sethook(L, LuaBounds::CountHook, LUA_MASKCOUNT, LuaBounds::kHookInstructions);
}

int CExternScriptMgr::StopRun(lua_State* L, RunStop reason)
{
    using namespace LuaBounds;
    RunLimits& limits = LimitsOf(L);
    if (limits.stop == RunStop::none)
        limits.stop = reason;
    // Code that still runs in this thread (a message handler, a caller's loop) meets the hook at
    // once; other threads at their next count.
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    lua_pushlightuserdata(L, &g_stopValue);
    return lua_error(L);
}

void CExternScriptMgr::CheckRun(lua_State* L) { Check(L, true); }

void CExternScriptMgr::CheckRunBetweenInstructions(lua_State* L) { Check(L, false); }

void CExternScriptMgr::Check(lua_State* L, bool inLibrary)
{
    RunLimits& limits = LuaBounds::LimitsOf(L);
    if (limits.stop != RunStop::none)
        StopRun(L, limits.stop);
    RunStop reason = RunStop::none;
    if (Os::TerminationRequested())
        reason = RunStop::termination;
    else if (std::chrono::steady_clock::now() > limits.deadline)
        reason = RunStop::time;
    if (reason == RunStop::none)
        return;
    limits.stopInLibrary = inLibrary;
    StopRun(L, reason);
}

long CExternScriptMgr::PatternSteps(lua_State* L) { return LuaBounds::LimitsOf(L).patternSteps; }

std::size_t CExternScriptMgr::MemoryBound(lua_State* L) { return LuaBounds::LimitsOf(L).memoryBytes; }

std::size_t CExternScriptMgr::MemoryLeft(lua_State* L)
{
    const RunLimits& limits = LuaBounds::LimitsOf(L);
    return limits.memoryBytes - std::min(limits.memoryUsed, limits.memoryBytes);
}

void CExternScriptMgr::PassOnStop(lua_State* L)
{
    const RunStop stop = LuaBounds::LimitsOf(L).stop;
    if (stop != RunStop::none)
        StopRun(L, stop);
}

std::string CExternScriptMgr::StopText() const
{
    switch (_limits.stop) {
    case RunStop::time:
        return fmt::format("lua run stopped: longer than {:g} s",
                           std::chrono::duration<double>(_limits.runTime).count());
    case RunStop::termination: return "lua run stopped: the player is asked to end";
    case RunStop::exit: return "os.exit: the game ends";
    case RunStop::none: break;
    }
    return std::string();
}

void CExternScriptMgr::BoundLibraries(lua_State* L)
{
    using namespace LuaBounds;
    lua_pushglobaltable(L);
    SetFunction(L, "pcall", Pcall);
    SetFunction(L, "xpcall", Xpcall);
    // load calls a reader function protected, and reports its error as a result.
    PassStopOn(L, "load");
    lua_pop(L, 1);

    lua_getglobal(L, "coroutine");
    PassStopOn(L, "resume");
    lua_pop(L, 1);

    lua_getglobal(L, "os");
    SetFunction(L, "exit", OsExit);
    SetFunction(L, "getenv", OsGetenv);
    lua_pop(L, 1);

    LuaPatternMatch::ReplaceStringFunctions(L);
    LuaLibraryLoops::ReplaceLoopingFunctions(L);
}

}  // namespace zav
