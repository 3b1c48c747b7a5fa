// The bounded string.rep and table functions give what Lua 5.3's own give on everything within the
// bounds: results, the tables they leave, metamethods and errors, compared with the system's lua5.3.
#include <gtest/gtest.h>

#include "Support/Lua53Comparison.h"

namespace zav {
namespace {

using Testing::Lua53Comparison;

// Lua text that returns one line per call. show and try are not defined in it, so whatever runs it
// must supply them. Escapes such as '\0' stay as two characters in the raw literal, so no NUL cuts
// the C string short. Each call gets a fresh table, since insert, remove and move change theirs,
// and slots 0 to 8 are then listed raw, without __index. Lengths 5, 0 and 3 make one position mean
// different things: insert at 4 shifts in 'five', appends to 'proxy' and is an error in 'empty'.
// 'copy' stands for a new destination table, so move's source must stay unchanged.
constexpr const char* kLoopTable = R"LUA(
local lines = {}
local function list(t, n)
  local out = {}
  for i = 0, n do out[#out + 1] = show(rawget(t, i)) end
  return table.concat(out, ' ')
end
-- A proxy: length 3 from __len, elements 10, 20, 30 from __index, writes kept raw.
local function proxy()
  return setmetatable({}, {__len = function() return 3 end,
                           __index = function(_, k) return type(k) == 'number' and k * 10 or nil end,
                           __newindex = function(t, k, v) rawset(t, k, v) end})
end
local tables = {
  {'five', function() return {1, 2, 3, 4, 5} end},
  {'empty', function() return {} end},
  {'proxy', proxy},
}
local cases = {
  {'rep', string.rep, {'ab', 3}, {'ab', 3, ', '}, {'', 5}, {'', 5, '-'}, {'x', 0}, {'x', -1}, {'x', 1, 'sep'},
   {'\0', 3, '\0'}, {'a', 2.0}, {'a', 1.5}, {'a', '2'}, {'a', 2^53}, {'ab', math.maxinteger, ''}, {nil, 2},
   {'a'}, {12, 2}},
  {'insert', table.insert, {'x'}, {1, 'x'}, {3, 'x'}, {6, 'x'}, {4, 'x'}, {0, 'x'}, {7, 'x'}, {-1, 'x'},
   {1, 'x', 'y'}, {}, {1.5, 'x'}, {'2', 'x'}, {2.0, 'x'}},
  {'remove', table.remove, {}, {1}, {3}, {5}, {6}, {4}, {7}, {0}, {-1}, {1.5}},
  {'move', table.move, {1, 3, 2}, {2, 5, 1}, {1, 0, 1}, {1, 3, 3}, {3, 5, 1}, {-2, 2, 1}, {1, 5, 6},
   {math.mininteger, -1, 1}, {1, 2, math.maxinteger}, {math.maxinteger - 1, math.maxinteger, 1},
   {1, 3}, {'a', 2, 1}, {1, 3, 2, 'copy'}},
  {'concat', table.concat, {}, {', '}, {'', 2}, {'', 2, 3}, {'', 3, 2}, {'', 1, 6}, {'-', 0, 1}, {1},
   {'', 2, 2}, {'', math.maxinteger, math.maxinteger - 1}},
  {'unpack', table.unpack, {}, {2}, {2, 7}, {3, 2}, {1, 0}, {-1, 1}, {math.mininteger, math.maxinteger},
   {math.maxinteger - 2, math.maxinteger}, {math.mininteger, math.mininteger + 1}},
}
for _, case in ipairs(cases) do
  local name, f = case[1], case[2]
  for i = 3, #case do
    local args = case[i]
    if name == 'rep' then
      lines[#lines + 1] = name .. ' ' .. show(table.unpack(args, 1, 3)) .. ' -> ' .. try(f, table.unpack(args, 1, 3))
    else
      for _, made in ipairs(tables) do
        local t = made[2]()
        local given = {table.unpack(args)}
        if given[#given] == 'copy' then given[#given] = {} end
        local result = try(f, t, table.unpack(given, 1, #args))
        lines[#lines + 1] = name .. ' ' .. made[1] .. ' ' .. show(table.unpack(args)) .. ' -> ' .. result
          .. ' : ' .. list(t, 8) .. (type(given[#given]) == 'table' and ' copy ' .. list(given[#given], 8) or '')
      end
    end
  end
end
-- What is no table, or whose length is no integer.
local odd = {
  {'nil', nil}, {'string', 'abc'}, {'file', io.stdout}, {'length text', setmetatable({}, {__len = function() return 'x' end})},
  {'length 2.5', setmetatable({}, {__len = function() return 2.5 end})},
  {'only __index', setmetatable({}, {__index = function() return 'v' end})},
}
for _, o in ipairs(odd) do
  for _, call in ipairs({{'insert', table.insert, 'x'}, {'remove', table.remove}, {'concat', table.concat},
                         {'unpack', table.unpack}, {'move', table.move, 1, 2, 1}}) do
    lines[#lines + 1] = call[1] .. ' of ' .. o[1] .. ' -> ' .. try(call[2], o[2], table.unpack(call, 3))
  end
end
lines[#lines + 1] = 'concat of a table value -> ' .. try(table.concat, {1, {}, 3})
lines[#lines + 1] = 'concat of numbers -> ' .. try(table.concat, {1, 2.5, -0.0, 2^63}, ' ')
return table.concat(lines, '\n') .. '\n'
)LUA";

// Holds no expected results: the same text runs under the bounded functions and under the system's
// Lua, and the second output is the reference. A new case is therefore just another row in the
// script, provided it stays within the bounds, where the two are meant to agree.
TEST(LuaLibraryLoops, WithinTheBoundsTheyGiveWhatLua53Gives)
{
    // Without the reference program there is nothing to compare with, so the test is skipped, not
    // failed. GTEST_SKIP returns from the test body, so the comparison below is not reached.
    if (!Lua53Comparison::SystemLuaInstalled())
        GTEST_SKIP() << "lua5.3 is not installed (Debian package lua5.3)";
    // The script walks its cases with ipairs and counted loops, so both outputs have their lines
    // in the same order. A line starts with the function and what it was given, so a differing one
    // tells which case broke.
    Lua53Comparison::ExpectSameLines(Lua53Comparison::BoundedOutput(kLoopTable), Lua53Comparison::SystemOutput(kLoopTable));
}

}  // namespace
}  // namespace zav
