// The Lua scripts a game runs from its script commands: one Lua 5.3 state that keeps the globals
// scripts set until a run fails, the engine function a script calls back with, and the runs.
// Core thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Code/90.Utility/Singleton.h"

struct lua_State;

namespace zav {

class CExternScriptMgr : public CoreUtility::Singleton<CExternScriptMgr> {
public:
    CExternScriptMgr();
    ~CExternScriptMgr();
    CExternScriptMgr(const CExternScriptMgr&) = delete;
    CExternScriptMgr& operator=(const CExternScriptMgr&) = delete;

    // A fresh state with the standard libraries and the engine function; the old one is closed.
    void InitLuaState();
    void CloseLuaState();

    // Runs Lua source; for a waitId of 0 or more the run ends by releasing that waiting parser.
    // False (logged, and a fresh Lua state) when the source does not run.
    bool Load(int32_t waitId, const std::wstring& text, const std::wstring& name = std::wstring());
    // Runs the file "Scripts/" + name (quotes allowed), for waitId as Load does. False when it
    // cannot be read or run.
    bool LoadFile(const std::wstring& name, int32_t waitId = -1);

    // What the Lua function zeSignalExternalParseComplete does: the parser with this unique id goes
    // on when it waits for a Lua run; in play mode from the core's event queue, else at once.
    static void ZeSignalExternalParseComplete(int32_t uniqueId);

private:
    // Load's body on UTF-8 source, as a file holds it; name is what the failure log shows (the
    // source when empty).
    bool Run(int32_t waitId, std::string source, const std::wstring& name);
    // Logs the failure whose error value is on top of the stack and starts a fresh state.
    void RestartAfterFailure(const std::string& source, const std::wstring& name);
    lua_State* p_lua = nullptr;
};

}  // namespace zav
