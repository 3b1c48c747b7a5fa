#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"

#include <memory>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <lua.hpp>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Utf8.h"

namespace zav {

namespace {

// A full collection runs finalizers, and a __gc may raise: only ever called protected.
int CollectGarbage(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// A raised value's text form; __tostring may raise too: only ever called protected.
int ErrorText(lua_State* L)
{
    luaL_tolstring(L, 1, nullptr);
    return 1;
}

// The text of the error value on top of the stack. Nothing here may raise outside a protected call:
// an unprotected error aborts the whole program.
std::string TakeErrorText(lua_State* L)
{
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING)
        return lua_tostring(L, -1);
    lua_pushcfunction(L, ErrorText);
    lua_pushvalue(L, -2);
    if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING)
        return lua_tostring(L, -1);
    return fmt::format("(error object is a {} value)", lua_typename(L, type));
}

std::shared_ptr<Parser> WaitingParser(int32_t uniqueId)
{
    if (!CParserMgr::Exists())
        return nullptr;
    std::shared_ptr<Parser> parser = CParserMgr::GetInstance().GetParserWithUniqueId_Optional(uniqueId);
    if (!parser || parser->getParserState() != ParserState::WAIT_EXTERNAL_SCRIPT_FINISH)
        return nullptr;
    return parser;
}

}  // namespace

CExternScriptMgr::CExternScriptMgr() { InitLuaState(); }

CExternScriptMgr::~CExternScriptMgr() { CloseLuaState(); }

void CExternScriptMgr::CloseLuaState()
{
    // Finalizers run while the state closes, and one may call back into the engine: no run may
    // start in the closing state.
    lua_State* closing = p_lua;
    p_lua = nullptr;
    if (closing)
        lua_close(closing);
}

void CExternScriptMgr::SetRunLimitsForTests(std::chrono::milliseconds runTime, std::size_t memoryBytes,
                                             long patternSteps)
{
    _limits.runTime = runTime;
    _limits.memoryBytes = memoryBytes;
    _limits.patternSteps = patternSteps;
}

bool CExternScriptMgr::Load(int32_t waitId, const std::wstring& text, const std::wstring& name)
{
    return Run(waitId, NHelper::ws2s(text), name);
}

bool CExternScriptMgr::Run(int32_t waitId, std::string source, const std::wstring& name)
{
    if (!p_lua) {
        CHECK(p_lua);
        return false;
    }
    if (_run_depth >= kMaxRunDepth) {
        ZAV_LOG_ERROR(L"lua: runs nested deeper than {}; refused", kMaxRunDepth);
        return false;
    }
    // The run that started this one is stopped, and so is everything it starts.
    if (_run_depth > 0 && _limits.stop != RunStop::none)
        return false;

    if (_run_depth == 0) {
        _limits.deadline = std::chrono::steady_clock::now() + _limits.runTime;
        _limits.stop = RunStop::none;
        _limits.stopInLibrary = false;
        _stop_reported = false;
        // A stop of the last run left the hook firing at every instruction.
        InstallRunHook(p_lua);
    }
    // A nested run works in the frame of the engine function that started it: it leaves that
    // frame's values as it found them.
    int base = lua_gettop(p_lua);
    ++_run_depth;
    // A file's chunk is named after the file, so Lua's messages say "broken.lua:3:".
    const std::string chunkName = name.empty() ? source : "@" + NHelper::ws2s(name);
    // Text only: a precompiled chunk is not checked by Lua, and a crafted one corrupts memory.
    int status = luaL_loadbufferx(p_lua, source.data(), source.size(), chunkName.c_str(), "t");
    if (status == LUA_OK)
        status = lua_pcall(p_lua, 0, LUA_MULTRET, 0);
    bool ok = status == LUA_OK;
    if (!ok)
        ReportFailure(status);
    lua_settop(p_lua, base);
    // An outer run still executes in a failed nested run's state: only the outermost replaces it.
    if (_run_depth == 1 && _restart_pending) {
        InitLuaState();
        base = 0;
    }
    if (p_lua) {
        ZAV_LOG("Lua memory used:{}KB", lua_gc(p_lua, LUA_GCCOUNT, 0));
        // The collection finalizes the run's garbage, and a failing __gc fails the run.
        lua_pushcfunction(p_lua, CollectGarbage);
        status = lua_pcall(p_lua, 0, 0, 0);
        if (status != LUA_OK) {
            ReportFailure(status);
            ok = false;
        }
        lua_settop(p_lua, base);
    }
    // The engine signals the end of a wait itself: a script could replace any global it would call.
    if (ok && waitId >= 0)
        ZeSignalExternalParseComplete(waitId);
    --_run_depth;
    if (_run_depth == 0) {
        _limits.deadline = std::chrono::steady_clock::time_point::max();
        if (_restart_pending)
            InitLuaState();
    }
    return ok;
}

void CExternScriptMgr::ReportFailure(int status)
{
    // Lua unwinds an error cleanly: what the run changed before it stays, and so does the state.
    // Only a state out of memory, or stopped in the middle of a library's work, is replaced.
    const bool outOfMemory = status == LUA_ERRMEM;
    const bool stoppedInLibrary = _limits.stop != RunStop::none && _limits.stopInLibrary;
    if (outOfMemory || stoppedInLibrary)
        _restart_pending = true;
    // A stopped run's error value is the engine's own and says nothing; a stop reached while the
    // error's text is made (a looping __tostring) is the reason too.
    std::string text;
    if (_limits.stop == RunStop::none)
        text = TakeErrorText(p_lua);
    if (_limits.stop != RunStop::none) {
        if (_stop_reported)
            return;
        _stop_reported = true;
        text = StopText();
    } else if (status == LUA_ERRSYNTAX) {
        text = "lua: the code is not valid: " + text;
    } else {
        text = "lua: " + text;
    }
    // A script that asked to end the game did not fail: the end is noted, not reported.
    if (_limits.stop == RunStop::exit) {
        ZAV_LOG(L"lua: {}", Utf8::DecodeEscaped(text));
        return;
    }
    if (outOfMemory)
        text += "; Lua is started again, with none of its globals: a state out of memory cannot be trusted";
    else if (stoppedInLibrary)
        text += "; Lua is started again, with none of its globals: a state stopped inside a library call "
                "cannot be trusted";
    // One line: Lua's reason may hold line breaks, and quote a script's bytes as they are.
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    ZAV_LOG_ERROR(L"{}", Utf8::DecodeEscaped(line));
}

bool CExternScriptMgr::LoadFile(const std::wstring& name, int32_t waitId)
{
    const NFilepath path = EvalZavPath(L"Scripts/", NHelper::RemoveQuotes(name));
    std::shared_ptr<NStream> stream;
    if (CStreamLoadMgr::Exists())
        stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(path, StreamLifetime::temporary,
                                                                      CStreamLoadMgr::GetPath::data_dir);
    if (!stream) {
        ZAV_LOG_ERROR(L"failed to load: '{}'", path.GetFilepathFromTop());
        return false;
    }
    return Run(waitId, stream->GetData(), NHelper::RemoveQuotes(name));
}

void CExternScriptMgr::ZeSignalExternalParseComplete(int32_t uniqueId)
{
    const std::shared_ptr<Parser> parser = WaitingParser(uniqueId);
    if (!parser)
        return;
    if (!CoreHelper::CoreVars().gameplaymode.load() || !CoreMgr::Exists()) {
        parser->setParserState(ParserState::PARSE_CONT);
        return;
    }
    // The script's own lines go on after the commands its Lua code queued have run.
    CoreMgr::GetInstance().PushEventFunction(
        EventFunction::Persistent(fmt::format(L"lua: ZeSignalExternalParseComplete({});", uniqueId),
                                  [uniqueId] {
                                      if (const std::shared_ptr<Parser> waiting = WaitingParser(uniqueId))
                                          waiting->setParserState(ParserState::PARSE_CONT);
                                  }),
        EventFunctionPushMode::unique_id);
}

}  // namespace zav
