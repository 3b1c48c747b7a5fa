// The Lua scripts a game runs from its script commands: one Lua 5.3 state that keeps the globals
// scripts set from run to run (a failed run leaves them as they were), the ten engine functions
// scripts call, and the runs, bounded in time, memory and nesting so that a bad script is stopped
// and the player goes on. Core thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Code/90.Utility/Singleton.h"

struct lua_State;

namespace zav {

class CExternScriptMgr : public CoreUtility::Singleton<CExternScriptMgr> {
public:
    // Runs started from inside a run (a Lua line run by zeCmd) stack the engine's frames on Lua's.
    static constexpr int kMaxRunDepth = 8;
    static constexpr std::chrono::milliseconds kDefaultRunTime{10000};
    static constexpr std::size_t kDefaultMemoryBytes = std::size_t{256} * 1024 * 1024;
    // Steps one call of a string pattern function may take: far beyond what a pattern that does not
    // backtrack needs on a text of megabytes, reached at once by one that backtracks exponentially.
    static constexpr long kDefaultPatternSteps = 10'000'000;

    // Why a run was stopped for good: no script code catches the stop, and the run ends.
    enum class RunStop { none, time, termination, exit };

    // What the state may take: a run's time from the start of the outermost run, and the memory the
    // state holds. The state's allocator and its count hook read them.
    struct RunLimits {
        std::chrono::milliseconds runTime = kDefaultRunTime;
        std::size_t memoryBytes = kDefaultMemoryBytes;
        std::size_t memoryUsed = 0;
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
        RunStop stop = RunStop::none;
        // The stop was raised by library code in the middle of its work (a pattern match, a bounded
        // loop), not between two Lua instructions: what that code was changing may be half done.
        bool stopInLibrary = false;
        long patternSteps = kDefaultPatternSteps;
    };

    CExternScriptMgr();
    ~CExternScriptMgr();
    CExternScriptMgr(const CExternScriptMgr&) = delete;
    CExternScriptMgr& operator=(const CExternScriptMgr&) = delete;

    // A fresh state with the confined standard libraries and the engine functions; the
    // old one is closed. Never called while a run is active: a failed nested run defers it.
    void InitLuaState();
    void CloseLuaState();

    // Runs Lua source; for a waitId of 0 or more the run ends by releasing that waiting parser.
    // False (one log line) when the source does not run; the state is kept, unless it cannot be
    // trusted (out of memory, or stopped inside a library call): then a fresh state replaces it once
    // the outermost run has returned. False, with the state kept, when runs nest kMaxRunDepth deep.
    // A name is the chunk's name in Lua's messages ("broken.lua:3: ..."); else the source is.
    bool Load(int32_t waitId, const std::wstring& text, const std::wstring& name = std::wstring());
    // Runs the file "Scripts/" + name (quotes allowed), for waitId as Load does. False when it
    // cannot be read or run.
    bool LoadFile(const std::wstring& name, int32_t waitId = -1);

    // What the Lua function zeSignalExternalParseComplete does: the parser with this unique id goes
    // on when it waits for a Lua run; in play mode from the core's event queue, else at once.
    static void ZeSignalExternalParseComplete(int32_t uniqueId);

    // The standard libraries as game scripts get them: file names only in the game folder and the
    // write folder, changes only in "ScriptFiles/" of the write folder (held open for each call, and
    // never through a file with a second link), regular files only, never the save key, no standard
    // input, standard output and error that cannot seek and count toward the write bound, no
    // programs, native code or precompiled chunks, no hooks and no finalizers of script code. Part of
    // making the state; the libraries are open.
    static void ConfineLibraries(lua_State* L);

    // What keeps every run bounded: pcall, xpcall, coroutine.resume and load hand a stop on instead of
    // catching it, the string pattern functions count their steps, string.rep and the table
    // functions bound their loops, os.exit stops the run, and os.getenv reads nothing. Part of making
    // the state, after ConfineLibraries.
    static void BoundLibraries(lua_State* L);
    // The count hook every run has; once the run is stopped it fires at every instruction.
    static void InstallRunHook(lua_State* L);
    // Stops the run for good (the reason is kept in the state's limits) by raising the engine's
    // private stop value; never returns.
    static int StopRun(lua_State* L, RunStop reason);
    // Raises the stop again when the run is stopped; otherwise returns.
    static void PassOnStop(lua_State* L);
    // Stops the run when it is past its deadline or the player is asked to end; what the hook does,
    // for C code that runs long without one (the pattern matcher). Such a stop marks the state as
    // one to replace.
    static void CheckRun(lua_State* L);
    // The hook's own check, between two instructions, where the state is whole.
    static void CheckRunBetweenInstructions(lua_State* L);
    // The steps a pattern function of this state may take.
    static long PatternSteps(lua_State* L);
    // The memory this state may hold, and what of it is not yet taken.
    static std::size_t MemoryBound(lua_State* L);
    static std::size_t MemoryLeft(lua_State* L);

    // Tests: tighter bounds, so that a runaway run is stopped in milliseconds.
    void SetRunLimitsForTests(std::chrono::milliseconds runTime, std::size_t memoryBytes,
                              long patternSteps = kDefaultPatternSteps);

private:
    static void Check(lua_State* L, bool inLibrary);
    // Load's body on UTF-8 source, as a file holds it; name is what the failure log shows (the
    // source when empty).
    bool Run(int32_t waitId, std::string source, const std::wstring& name);
    // Logs the failure (the status Lua gave) whose error value is on top of the stack; a state that
    // cannot be trusted is replaced once no run executes in it any more.
    void ReportFailure(int status);
    // Why the run was stopped, as the log says it; empty for a run not stopped.
    std::string StopText() const;

    lua_State* p_lua = nullptr;
    // The state's allocator and hook hold its address: the manager is never moved.
    RunLimits _limits;
    int _run_depth = 0;
    bool _restart_pending = false;
    // A stop fails every run it passes through, nested ones too: only the first says so.
    bool _stop_reported = false;
};

}  // namespace zav
