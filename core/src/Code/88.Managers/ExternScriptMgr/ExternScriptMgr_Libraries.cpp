// Lua's standard libraries as game scripts get them: file names reach only the game folder and the
// write folder, nothing starts a program or loads native code, no chunk is loaded precompiled, and
// no script code runs where the run-time bound cannot stop it (hooks, finalizers).
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Platform/Fs.h"

namespace zav {

// Named, so that these cannot meet another file's helpers in a unity build.
namespace LuaLibraries {
namespace {

// Reads look in the write folder first, then in the game folder; everything that changes a file
// (writes, removals, renames, temporary files) happens in the write folder.
enum class Access { read, write };

struct Folders {
    std::string game;
    std::string write;
};

std::optional<Folders> GameFolders()
{
    if (!CStreamLoadMgr::Exists())
        return std::nullopt;
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    return Folders{NHelper::ws2s(loader.GetReadDirectory()), NHelper::ws2s(loader.GetWriteDirectory())};
}

// The path below the game's folders that a script's file name gives, or why it is refused. Either
// slash separates; case is matched when the path is resolved.
struct CheckedName {
    std::string relative;
    const char* refusal = nullptr;
};

CheckedName CheckName(std::string_view given)
{
    if (given.find('\0') != std::string_view::npos)
        return {{}, "holds a NUL character"};
    std::string slashes(given);
    for (char& c : slashes)
        if (c == '\\')
            c = '/';
    if (!slashes.empty() && slashes.front() == '/')
        return {{}, "is an absolute path"};
    std::optional<std::string> relative = Fs::Contain(slashes);
    if (!relative)
        return {{}, "leaves the game's folders"};
    if (relative->empty())
        return {{}, "names no file"};
    return {std::move(*relative), nullptr};
}

// The real path of a contained name, found case-insensitively.
std::string Resolved(const Folders& folders, const std::string& relative, Access access)
{
    if (access == Access::read && !Fs::Exists(folders.write, relative))
        return Fs::Resolve(folders.game, relative).value_or(std::string());
    return Fs::Resolve(folders.write, relative).value_or(std::string());
}

// The real path of the file name at the index; a refused name raises one error naming the function
// and the name.
std::string RealPath(lua_State* L, int index, const char* function, Access access)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    const std::string given(text, length);
    const CheckedName checked = CheckName(given);
    if (checked.refusal)
        luaL_error(L, "%s: '%s' %s; refused", function, given.c_str(), checked.refusal);
    const std::optional<Folders> folders = GameFolders();
    if (!folders)
        luaL_error(L, "%s: '%s': no game folder; refused", function, given.c_str());
    return Resolved(*folders, checked.relative, access);
}

// Calls the library's own function (upvalue 1) with the arguments on the stack.
int CallOriginal(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The argument at the index replaced by its real path, then the library's own function.
int WithRealPath(lua_State* L, int index, const char* function, Access access)
{
    const std::string real = RealPath(L, index, function, access);
    lua_pushlstring(L, real.data(), real.size());
    lua_replace(L, index);
    return CallOriginal(L);
}

bool ModeWrites(std::string_view mode) { return mode.find_first_of("wa+") != std::string_view::npos; }

int IoOpen(lua_State* L)
{
    const char* mode = luaL_optstring(L, 2, "r");
    return WithRealPath(L, 1, "io.open", ModeWrites(mode) ? Access::write : Access::read);
}

// io.lines and loadfile without a name read the standard input, as Lua's own do.
int IoLines(lua_State* L)
{
    if (lua_isnoneornil(L, 1))
        return CallOriginal(L);
    return WithRealPath(L, 1, "io.lines", Access::read);
}

// io.input and io.output open a file only for a name; a file handle or nothing passes through.
template <Access FileAccess>
int IoSelect(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER)
        return CallOriginal(L);
    return WithRealPath(L, 1, FileAccess == Access::read ? "io.input" : "io.output", FileAccess);
}

int OsRemove(lua_State* L) { return WithRealPath(L, 1, "os.remove", Access::write); }

int OsRename(lua_State* L)
{
    const std::string from = RealPath(L, 1, "os.rename", Access::write);
    const std::string to = RealPath(L, 2, "os.rename", Access::write);
    lua_settop(L, 0);
    lua_pushlstring(L, from.data(), from.size());
    lua_pushlstring(L, to.data(), to.size());
    return CallOriginal(L);
}

// A new empty file in the write folder; its name is relative, as the other functions take it.
int OsTmpname(lua_State* L)
{
    const std::optional<Folders> folders = GameFolders();
    if (!folders)
        return luaL_error(L, "os.tmpname: no game folder");
    constexpr std::string_view kPattern = "lua_XXXXXX";
    std::string path = folders->write + std::string(kPattern);
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return luaL_error(L, "os.tmpname: unable to generate a unique filename");
    ::close(fd);
    const std::string name = path.substr(path.size() - kPattern.size());
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

// What a program may do, a game script may not: starting programs, loading native code.
int Unavailable(lua_State* L)
{
    return luaL_error(L, "%s is not available to game scripts", lua_tostring(L, lua_upvalueindex(1)));
}

// The game ends as the endGame command ends it, with the writes the engine makes on its way out,
// and the run stops here.
int OsExit(lua_State* L)
{
    NCommands::Execute_endGame(ParseInfo{});
    return luaL_error(L, "os.exit: the game ends");
}

// A finalizer runs outside the run-time bound (Lua calls no hook in it), so script tables get none.
// Only a __gc present when the metatable is set marks a table for finalizing.
int SetMetatable(lua_State* L)
{
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const bool finalizer = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (finalizer)
            return luaL_error(L, "setmetatable: a __gc field is not allowed");
    }
    return CallOriginal(L);
}

// load, loadfile and dofile of the base library, text only, file names in the game's folders.
int LoadTextOnly(lua_State* L)
{
    lua_settop(L, std::max(lua_gettop(L), 3));
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    return CallOriginal(L);
}

int LoadfileTextOnly(lua_State* L)
{
    lua_settop(L, std::max(lua_gettop(L), 2));
    lua_pushliteral(L, "t");
    lua_replace(L, 2);
    if (lua_isnil(L, 1))
        return CallOriginal(L);
    return WithRealPath(L, 1, "loadfile", Access::read);
}

int DofileTextOnly(lua_State* L)
{
    const char* name = luaL_optstring(L, 1, nullptr);
    std::string real;
    if (name)
        real = RealPath(L, 1, "dofile", Access::read);
    lua_settop(L, 1);
    if (luaL_loadfilex(L, name ? real.c_str() : nullptr, "t") != LUA_OK)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

bool IsFile(const std::string& real)
{
    struct stat info {};
    return ::stat(real.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first template of path (separated by ';') that names a file in the game's folders once each
// '?' is the name with sep replaced by rep. Pushes the found name, as the script may open it,
// or the list of names tried.
bool SearchPath(lua_State* L, const char* name, const char* path, const char* sep, const char* rep)
{
    std::string module(name);
    if (*sep != '\0') {
        const std::string_view from(sep);
        const std::string_view to(rep);
        for (size_t at = module.find(from); at != std::string::npos; at = module.find(from, at + to.size()))
            module.replace(at, from.size(), to);
    }
    const std::optional<Folders> folders = GameFolders();
    std::string tried;
    std::string_view templates(path);
    while (!templates.empty()) {
        const size_t end = templates.find(';');
        std::string candidate(templates.substr(0, end));
        templates = end == std::string_view::npos ? std::string_view() : templates.substr(end + 1);
        if (candidate.empty())
            continue;
        for (size_t at = candidate.find('?'); at != std::string::npos; at = candidate.find('?', at + module.size()))
            candidate.replace(at, 1, module);
        const CheckedName checked = CheckName(candidate);
        if (!checked.refusal && folders && IsFile(Resolved(*folders, checked.relative, Access::read))) {
            lua_pushlstring(L, candidate.data(), candidate.size());
            return true;
        }
        tried += "\n\tno file '" + candidate + "'" + (checked.refusal ? " (outside the game)" : "");
    }
    lua_pushlstring(L, tried.data(), tried.size());
    return false;
}

int PackageSearchpath(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const char* path = luaL_checkstring(L, 2);
    const char* sep = luaL_optstring(L, 3, ".");
    const char* rep = luaL_optstring(L, 4, "/");
    if (SearchPath(L, name, path, sep, rep))
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// require's searcher for Lua files along package.path (the package table is upvalue 1), loading
// text only: a precompiled module is refused like any other precompiled chunk.
int SearchLuaModule(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    const char* path = lua_tostring(L, -1);
    if (!path)
        return luaL_error(L, "'package.path' must be a string");
    if (!SearchPath(L, name, path, ".", "/"))
        return 1;
    const std::string found = lua_tostring(L, -1);
    const std::string real = RealPath(L, -1, "require", Access::read);
    if (luaL_loadfilex(L, real.c_str(), "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, found.c_str(),
                          lua_tostring(L, -1));
    lua_pushlstring(L, found.data(), found.size());
    return 2;
}

// table[field] becomes the function, with the table's old value as its upvalue 1. The table is on
// top of the stack.
void Wrap(lua_State* L, const char* field, lua_CFunction function)
{
    lua_getfield(L, -1, field);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, field);
}

void MakeUnavailable(lua_State* L, const char* field, const char* shownName)
{
    lua_pushstring(L, shownName);
    lua_pushcclosure(L, Unavailable, 1);
    lua_setfield(L, -2, field);
}

void ConfineBase(lua_State* L)
{
    lua_pushglobaltable(L);
    Wrap(L, "load", LoadTextOnly);
    Wrap(L, "loadfile", LoadfileTextOnly);
    lua_pushcfunction(L, DofileTextOnly);
    lua_setfield(L, -2, "dofile");
    Wrap(L, "setmetatable", SetMetatable);
    lua_pop(L, 1);
}

void ConfineIo(lua_State* L)
{
    lua_getglobal(L, "io");
    Wrap(L, "open", IoOpen);
    Wrap(L, "lines", IoLines);
    Wrap(L, "input", IoSelect<Access::read>);
    Wrap(L, "output", IoSelect<Access::write>);
    MakeUnavailable(L, "popen", "io.popen");
    lua_pop(L, 1);
    // A file's metatable holds its __gc: hidden, so no script function can be put in its place.
    luaL_getmetatable(L, LUA_FILEHANDLE);
    lua_pushliteral(L, "FILE*");
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}

void ConfineOs(lua_State* L)
{
    lua_getglobal(L, "os");
    Wrap(L, "remove", OsRemove);
    Wrap(L, "rename", OsRename);
    lua_pushcfunction(L, OsTmpname);
    lua_setfield(L, -2, "tmpname");
    lua_pushcfunction(L, OsExit);
    lua_setfield(L, -2, "exit");
    MakeUnavailable(L, "execute", "os.execute");
    lua_pop(L, 1);
}

void ConfinePackage(lua_State* L)
{
    lua_getglobal(L, "package");
    MakeUnavailable(L, "loadlib", "package.loadlib");
    lua_pushcfunction(L, PackageSearchpath);
    lua_setfield(L, -2, "searchpath");
    // Module names are found in the game's folders, whatever the environment says.
    lua_pushliteral(L, "./?.lua;./?/init.lua");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    // The searchers: preloaded modules, then Lua files; the native-module searchers are gone.
    lua_getfield(L, -1, "searchers");
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, SearchLuaModule, 1);
    lua_rawseti(L, -2, 2);
    lua_pushnil(L);
    lua_rawseti(L, -2, 4);
    lua_pushnil(L);
    lua_rawseti(L, -2, 3);
    lua_pop(L, 2);
}

// Hooks, registry, locals and upvalues would let a script switch off the run-time bound or reach
// the functions replaced above. The table is emptied in place, so require('debug') gives it too.
void ConfineDebug(lua_State* L)
{
    lua_getglobal(L, "debug");
    for (;;) {
        lua_pushnil(L);
        bool removed = false;
        while (lua_next(L, -2) != 0) {
            lua_pop(L, 1);
            if (lua_type(L, -1) == LUA_TSTRING && std::string_view(lua_tostring(L, -1)) == "traceback")
                continue;
            lua_pushnil(L);
            lua_rawset(L, -3);
            removed = true;
            break;
        }
        if (!removed)
            break;
    }
    lua_pop(L, 1);
}

}  // namespace
}  // namespace LuaLibraries

void CExternScriptMgr::ConfineLibraries(lua_State* L)
{
    using namespace LuaLibraries;
    ConfineBase(L);
    ConfineIo(L);
    ConfineOs(L);
    ConfinePackage(L);
    ConfineDebug(L);
}

}  // namespace zav
