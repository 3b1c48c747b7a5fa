/*
 * Gives one chunk to two Lua interpreters and reports where their texts differ. Both runs put the
 * same prelude before the chunk, so values and errors are written the same way on each side. The
 * system side is a child process whose standard output lands in a temporary file; the engine side
 * is a state inside the test process with its library functions replaced. ExpectSameLines then
 * takes the two texts, ours first.
 */
#include "Support/Lua53Comparison.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <lua.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/ExternScriptMgr/LuaLibraryLoops.h"
#include "Code/88.Managers/ExternScriptMgr/LuaPatternMatch.h"
#include "Support/TempGameDir.h"

extern char** environ;

namespace zav::Testing {

namespace {

constexpr const char* kLua53 = "/usr/bin/lua5.3";

// try packs pcall's results with their count, so nil results in the middle or at the end still
// reach show. On an error the first gsub cuts the place up to ":<line>: " and the second cuts a
// leading "string.<name>: ".
constexpr const char* kPrelude = R"LUA(
local function show(...)
  local out = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    local kind = type(v)
    -- Tables, functions and files by their kind: their addresses differ from run to run.
    out[i] = kind == 'string' and string.format('%q', v)
             or ((kind == 'table' or kind == 'function' or kind == 'userdata') and kind or tostring(v))
  end
  return table.concat(out, ',')
end
local function try(f, ...)
  local r = table.pack(pcall(f, ...))
  if not r[1] then
    return 'error ' .. tostring(r[2]):gsub('^.-:%d+: ', ''):gsub('^string%.%a+: ', '')
  end
  return show(table.unpack(r, 2, r.n))
end
)LUA";

std::string Wrapped(std::string_view chunk) { return std::string(kPrelude) + std::string(chunk); }

void* PlainAlloc(void*, void* ptr, size_t, size_t newSize)
{
    // Lua asks for size 0 to free a block and expects null back. Other sizes go to realloc, which
    // allocates anew when ptr is null.
    if (newSize == 0) {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, newSize);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A line break at the end adds no empty line: "a\nb\n" gives two lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

bool Lua53Comparison::SystemLuaInstalled() { return ::access(kLua53, X_OK) == 0; }

std::string Lua53Comparison::SystemOutput(std::string_view chunk)
{
    TempGameDir folder;
    // The chunk ends in a return, so it becomes the body of a function whose result io.write
    // prints. Nothing is added after it, not even a line break.
    folder.Write("chunk.lua", "io.write((function() " + Wrapped(chunk) + " end)())");
    const std::string script = folder.Full("chunk.lua");
    const std::string out = folder.Full("out.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(kLua53), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    // The text counts only if the child started, was waited for and exited with 0; a script error
    // in lua5.3 gives another exit code and so an empty result.
    const bool ran = posix_spawn(&pid, kLua53, &actions, nullptr, argv, environ) == 0
                     && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ran ? folder.Read("out.txt").value_or("") : std::string();
}

std::string Lua53Comparison::BoundedOutput(std::string_view chunk)
{
    CExternScriptMgr::RunLimits limits;
    // The limits travel as the allocator's user data, which PlainAlloc itself ignores. They must
    // outlive the state, which is closed before this function returns.
    lua_State* L = lua_newstate(PlainAlloc, &limits);
    luaL_openlibs(L);
    // The replacements follow luaL_openlibs, which creates the library tables they change.
    LuaPatternMatch::ReplaceStringFunctions(L);
    LuaLibraryLoops::ReplaceLoopingFunctions(L);
    const std::string source = Wrapped(chunk);
    std::string text;
    // Loading and running both leave their error message on top of the stack, where the result
    // would be, so one index serves both outcomes.
    if (luaL_loadstring(L, source.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        text = std::string("the chunk does not run: ") + lua_tostring(L, -1);
    else
        text = lua_tostring(L, -1);
    // Closing frees Lua's strings; the text has been copied out by now.
    lua_close(L);
    return text;
}

void Lua53Comparison::ExpectSameLines(const std::string& ours, const std::string& system)
{
    const std::vector<std::string> expected = Lines(system);
    const std::vector<std::string> got = Lines(ours);
    ASSERT_FALSE(expected.empty()) << "lua5.3 did not run the chunk";
    // When our chunk failed, its only line is the error message, so the first line is shown with
    // the count mismatch.
    ASSERT_EQ(got.size(), expected.size()) << (got.empty() ? std::string() : got.front());
    int differences = 0;
    // Stops after 20 differences, so one wrong function does not flood the test output.
    for (std::size_t i = 0; i < got.size() && differences < 20; ++i) {
        if (got[i] == expected[i])
            continue;
        ++differences;
        ADD_FAILURE() << "ours:   " << got[i] << "\nlua5.3: " << expected[i];
    }
}

}  // namespace zav::Testing
