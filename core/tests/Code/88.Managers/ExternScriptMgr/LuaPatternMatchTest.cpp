// The bounded pattern functions give what Lua 5.3's own give: one generated table of patterns and
// subjects through find, match, gmatch and gsub, run by this matcher and by the system's lua5.3,
// line by line the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <lua.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/ExternScriptMgr/LuaPatternMatch.h"
#include "Support/TempGameDir.h"

extern char** environ;

namespace zav {
namespace {

using Testing::TempGameDir;

constexpr const char* kLua53 = "/usr/bin/lua5.3";

// Returns one line per call: the call, then its results or its error. This matcher's errors name
// their function first; Lua's say only what is wrong.
constexpr const char* kTable = R"LUA(
local subjects = {
  '', 'a', 'aaa', 'hello world', 'THE (quick) fox', 'a.b-c%d', '  trim me  ', 'x[[y]]z', 'abcabc',
  'abcabd', 'a\0b\0', '\0', '123abc456', 'key = value, k2=v2', 'x(y(z))w)(', 'ab\ncd', 'a]b^c-d',
  'zzz', '((()', '$^%', 'aXbXc', 'AbC dEf',
}
local patterns = {
  '', 'a', '.', '..', '^a', 'a$', '^$', '^', '$', 'a$b', '$a', '^^a', 'a*', 'a+', 'a-', 'a?', '.-b', '.*b',
  '.-', '.*', 'a?b', 'a-$', '%a+', '%A+', '%d*', '%D', '%l+', '%u+', '%s', '%S+', '%w+', '%W', '%x+', '%p',
  '%P+', '%c', '%g+', '%z', '%Z+', '[%z]', '[^%z]+', '%.', '%%', '%]', '%^', '%$',
  '[a-]', '[a-]+', '[-a]+', '[a-c]+', '[c-a]', '[%a%d]+', '[^%s]+', '[]]', '[^]]+', '[%]]', '[]a]+', '[^a]',
  '[%w_]+', '[a%-z]+', '[%^]', '[^^]', '[.]', '[%%]', '[a-z%-]+',
  '%f[%w]%w+', '%f[%W]', '%f[%a]', '%f[%z]', '%f[^%z]', '%f[%S].-%f[%s]', '%f[a-c]',
  '%b()', '%b((', '%b))', '%bxy', '%b[]', '(%b())', 'x%b()w', '%b()%b()',
  '(a)%1', '(%a+)%1', '(.)%1', '(.)(.)%2%1', '()', '()a()', '(a*(.)%w(%s*))', '(h)(e)(l)(l)(o)',
  '((a)(b))', '(.-)$', '^(%s*)(.-)(%s*)$', '(%w+)%s*=%s*(%w+)', '(()a)', '[(]', '%(', '%)',
  '%', '[a', '[^', '[%', '(', ')', 'a)', '%1', '(a)%2', '(a%1)', '%b', '%ba', '%f', '%fa', '(()', '[a-%]',
  'a**', 'a+-', '[]', '[^]', '%bx',
}
local function show(...)
  local out = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    out[i] = type(v) == 'string' and string.format('%q', v) or tostring(v)
  end
  return table.concat(out, ',')
end
local function try(f, ...)
  local r = table.pack(pcall(f, ...))
  if not r[1] then
    -- Where the error was raised is the chunk's name, and differs.
    return 'error ' .. tostring(r[2]):gsub('^.-:%d+: ', ''):gsub('^string%.%a+: ', '')
  end
  return show(table.unpack(r, 2, r.n))
end
local function gmatchAll(s, p)
  local out = {}
  for a, b, c in string.gmatch(s, p) do
    out[#out + 1] = show(a, b, c)
    if #out > 40 then break end
  end
  return table.concat(out, ';')
end
local calls = {
  {'find', function(s, p) return string.find(s, p) end},
  {'find init 2', function(s, p) return string.find(s, p, 2) end},
  {'find init -3', function(s, p) return string.find(s, p, -3) end},
  {'find init 30', function(s, p) return string.find(s, p, 30) end},
  {'find plain', function(s, p) return string.find(s, p, 1, true) end},
  {'match', function(s, p) return string.match(s, p) end},
  {'match init 0', function(s, p) return string.match(s, p, 0) end},
  {'gmatch', gmatchAll},
  {'gsub', function(s, p) return string.gsub(s, p, '<%0>') end},
  {'gsub %1', function(s, p) return string.gsub(s, p, '%1|') end},
  {'gsub 2', function(s, p) return string.gsub(s, p, '%%', 2) end},
  {'gsub function', function(s, p) return string.gsub(s, p, function(...) return select('#', ...) .. '' end) end},
  {'gsub table', function(s, p) return string.gsub(s, p, {a = 'A', [1] = 'one'}) end},
}
local lines = {}
for _, s in ipairs(subjects) do
  for _, p in ipairs(patterns) do
    for _, c in ipairs(calls) do
      lines[#lines + 1] = c[1] .. ' ' .. show(s, p) .. ' -> ' .. try(c[2], s, p)
    end
  end
end
-- Nesting: each optional item that matches is one call deeper; both refuse the same depth.
for depth = 196, 202 do
  local s = string.rep('a', depth)
  for _, item in ipairs({'a?', 'a-', '%a?'}) do
    local p = string.rep(item, depth)
    lines[#lines + 1] = 'depth ' .. depth .. ' ' .. item .. ' -> ' .. try(string.find, s, p)
    lines[#lines + 1] = 'depth ' .. depth .. ' ' .. item .. ' gsub -> ' .. try(string.gsub, s, p, '')
  end
end
-- Arguments: replacement values, bad types, numbers as subjects.
local extra = {
  {'gsub number repl', string.gsub, 'abc', 'b', 7},
  {'gsub bad repl', string.gsub, 'abc', 'b', true},
  {'gsub repl false', string.gsub, 'abc', '%w', function() return false end},
  {'gsub repl table value', string.gsub, 'abc', '%w', function() return {} end},
  {'gsub position capture', string.gsub, 'abc', '()', '%1'},
  {'gsub n 0', string.gsub, 'abc', '%w', 'x', 0},
  {'gsub n -1', string.gsub, 'abc', '%w', 'x', -1},
  {'gsub %0 only', string.gsub, 'abc', '%w', '%0%0'},
  {'gsub bad escape', string.gsub, 'abc', '%w', '%x'},
  {'gsub trailing escape', string.gsub, 'abc', '%w', 'x%'},
  {'find number subject', string.find, 12345, 3},
  {'match number pattern', string.match, 'a123', 12},
  {'find nil', string.find, nil, 'a'},
  {'find huge init', string.find, 'abc', 'c', math.maxinteger},
  {'find min init', string.find, 'abc', 'a', math.mininteger},
  {'find empty at end', string.find, 'abc', '', 4},
  {'find empty past end', string.find, 'abc', '', 5},
  {'match anchored init', string.match, 'abab', '^ab', 3},
  {'gmatch anchor is a letter', gmatchAll, 'a^a^', '^a'},
  {'too many captures', string.find, 'a', string.rep('()', 33)},
  {'32 captures', string.find, 'a', string.rep('()', 32)},
}
for _, e in ipairs(extra) do
  lines[#lines + 1] = e[1] .. ' -> ' .. try(table.unpack(e, 2))
end
return table.concat(lines, '\n') .. '\n'
)LUA";

void* PlainAlloc(void*, void* ptr, size_t, size_t newSize)
{
    if (newSize == 0) {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, newSize);
}

// The table's lines as this matcher gives them: a state with the standard libraries and the bounded
// pattern functions, under the default step budget and no deadline.
std::string OurLines()
{
    CExternScriptMgr::RunLimits limits;
    lua_State* L = lua_newstate(PlainAlloc, &limits);
    luaL_openlibs(L);
    LuaPatternMatch::ReplaceStringFunctions(L);
    std::string lines;
    if (luaL_loadstring(L, kTable) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        lines = std::string("the table does not run: ") + lua_tostring(L, -1);
    else
        lines = lua_tostring(L, -1);
    lua_close(L);
    return lines;
}

// The table's lines as the system's lua5.3 gives them; empty when it does not run.
std::string Lua53Lines(const TempGameDir& folder)
{
    folder.Write("table.lua", std::string("io.write((function() ") + kTable + " end)())");
    const std::string script = folder.Full("table.lua");
    const std::string out = folder.Full("out.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(kLua53), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawn(&pid, kLua53, &actions, nullptr, argv, environ) == 0
                     && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ran ? folder.Read("out.txt").value_or("") : std::string();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(LuaPatternMatch, AGeneratedTableMatchesAsLua53Does)
{
    if (::access(kLua53, X_OK) != 0)
        GTEST_SKIP() << kLua53 << " is not installed (Debian package lua5.3)";
    TempGameDir folder;
    const std::vector<std::string> expected = Lines(Lua53Lines(folder));
    ASSERT_GT(expected.size(), 1000u) << "lua5.3 did not run the table";
    const std::vector<std::string> ours = Lines(OurLines());
    ASSERT_EQ(ours.size(), expected.size()) << (ours.empty() ? std::string() : ours.front());
    int differences = 0;
    for (std::size_t i = 0; i < ours.size() && differences < 20; ++i) {
        if (ours[i] == expected[i])
            continue;
        ++differences;
        ADD_FAILURE() << "ours:   " << ours[i] << "\nlua5.3: " << expected[i];
    }
}

}  // namespace
}  // namespace zav
