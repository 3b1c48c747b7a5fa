// The bounded pattern functions give what Lua 5.3's own give: one generated table of patterns and
// subjects through find, match, gmatch and gsub, run by this matcher and by the system's lua5.3,
// line by line the same.
#include <gtest/gtest.h>

#include "Support/Lua53Comparison.h"

namespace zav {
namespace {

using Testing::Lua53Comparison;

// Returns one line per call: the call, then its results or its error.
constexpr const char* kPatternTable = R"LUA(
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
-- A long text is searched a window of 64 KiB at a time, the next twice as long: the wanted text is
-- found just before, across and just after each window's end.
for _, n in ipairs({65533, 65534, 65535, 65536, 131070, 196604, 196605, 196606, 196607}) do
  local s = string.rep('a', n) .. 'xyz'
  for _, p in ipairs({'xyz', 'x.z', 'y'}) do
    lines[#lines + 1] = 'windows ' .. n .. ' ' .. p .. ' -> ' .. try(string.find, s, p) .. ' plain ' ..
      try(string.find, s, p, 1, true) .. ' init 2 ' .. try(string.find, s, p, 2, true)
  end
end
return table.concat(lines, '\n') .. '\n'
)LUA";

// The chunk is a raw string, so escapes such as \0 and \n reach Lua as written and cannot cut the
// C string short. It calls show and try without defining them, so both runners must supply those
// globals. Each pattern costs 22 subjects times 13 calls, or 286 lines; a subject added costs 13
// lines for each pattern. gmatchAll stops once it holds 41 matches, which bounds the length of a
// line. The chunk returns one string ending in a newline, so the order of the loops is part of
// what is compared.
TEST(LuaPatternMatch, AGeneratedTableMatchesAsLua53Does)
{
    // The expected lines are not stored anywhere: they come from the installed interpreter at run
    // time, so without it there is nothing to compare with. GTEST_SKIP returns from the function
    // it stands in, so it has to stay directly in the test body and ahead of the comparison; moved
    // into a helper it would leave only the helper, and the test would go on. The result is then
    // reported as skipped, not as passed, so a machine without the package says nothing about the
    // matcher.
    if (!Lua53Comparison::SystemLuaInstalled())
        GTEST_SKIP() << "lua5.3 is not installed (Debian package lua5.3)";
    // Both runs get the same text, so a differing line comes from the functions below it. C++
    // leaves open which argument is evaluated first, so neither run may depend on the other.
    // Errors are lines too: 32 position captures are accepted and 33 are refused, on both sides.
    // Edges show as well: in 'abc' an empty pattern is found from init 4, just past the last
    // letter, but not from init 5. With windows ending at bytes 65536 and 196608, 65534 letters
    // put 'xyz' at bytes 65535 to 65537, across the first end.
    Lua53Comparison::ExpectSameLines(Lua53Comparison::BoundedOutput(kPatternTable), Lua53Comparison::SystemOutput(kPatternTable));
}

}  // namespace
}  // namespace zav
