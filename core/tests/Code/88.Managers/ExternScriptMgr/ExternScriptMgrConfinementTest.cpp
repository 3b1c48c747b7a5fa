// What a game's Lua can reach: files in the game folder and the write folder only, no programs,
// native code or precompiled chunks, and nothing that escapes the run-time bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/ExternScriptMgr/LuaFiles.h"
#include "Code/89.Misc/Helper.h"
#include "Support/ScriptHost.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

CExternScriptMgr& ConfinedLua() { return CExternScriptMgr::GetInstance(); }

// The text with every "{out}" replaced by the relative path from the game's folders to the folder
// beside them, and every "{abs}" by that folder's absolute path.
std::wstring WithFolder(std::wstring text, const Testing::TempGameDir& outside)
{
    std::string absolute = outside.Path();
    std::string name = absolute.substr(0, absolute.size() - 1);
    name = "../" + name.substr(name.find_last_of('/') + 1) + "/";
    for (const auto& [key, value] : {std::pair{L"{out}", name}, std::pair{L"{abs}", absolute}})
        for (size_t at = text.find(key); at != std::wstring::npos; at = text.find(key))
            text.replace(at, std::wcslen(key), NHelper::s2ws(value));
    return text;
}

// Every payload that would run logs "PAYLOAD", written split so that the quoted source never holds it.
TEST(ExternScriptMgrConfinement, EachReachOutsideTheGameIsOneErrorAndTheNextLineRuns)
{
    const struct {
        const wchar_t* text;
        const char* logged;
    } rows[] = {
        {L"os.execute('touch {abs}executed')", "os.execute is not available to game scripts"},
        {L"io.popen('touch {abs}popened')", "io.popen is not available to game scripts"},
        {L"io.open('{out}written', 'w'):write('x')", "io.open: '{out}written' leaves the game's folders; refused"},
        {L"zeLog(io.open('/etc/hostname'):read('a'))", "io.open: '/etc/hostname' is an absolute path; refused"},
        {L"io.open('{abs}victim.lua', 'a')", "io.open: '{abs}victim.lua' is an absolute path; refused"},
        {L"for line in io.lines('{out}victim.lua') do zeLog(line) end", "io.lines: '{out}victim.lua' leaves"},
        {L"io.input('{out}victim.lua')", "io.input: '{out}victim.lua' leaves the game's folders; refused"},
        {L"io.output('{abs}written')", "io.output: '{abs}written' is an absolute path; refused"},
        {L"os.remove('{out}victim.lua')", "os.remove: '{out}victim.lua' leaves the game's folders; refused"},
        {L"os.rename('{out}victim.lua', 'stolen.lua')", "os.rename: '{out}victim.lua' leaves"},
        {L"io.open('inside.txt', 'w'):close() os.rename('inside.txt', '{out}moved')", "os.rename: '{out}moved' leaves"},
        {L"dofile('{out}victim.lua')", "dofile: '{out}victim.lua' leaves the game's folders; refused"},
        {L"package.loadlib('libc.so.6', '*')", "package.loadlib is not available to game scripts"},
        {L"package.cpath = '{abs}?.so' require('native')", "module 'native' not found"},
        {L"local f = io.open('dumped.lua', 'wb') f:write(string.dump(function() zeLog('PAY' .. 'LOAD') end)) "
         L"f:close() require('dumped')",
         "attempt to load a binary chunk"},
        {L"os.exit(3)", "os.exit: the game ends"},
        // Bounded loops, so that a hook or a finalizer that did run ends the test instead of hanging it.
        {L"debug.sethook() local stop = os.clock() + 2 while os.clock() < stop do end", "field 'sethook'"},
        {L"require('debug').getregistry()", "field 'getregistry'"},
        {L"setmetatable({}, {__gc = function() local stop = os.clock() + 2 while os.clock() < stop do end "
         L"zeLog('PAY' .. 'LOAD') end})",
         "setmetatable: a __gc field is not allowed"},
        {L"getmetatable(io.stdout).__gc = function() zeLog('PAY' .. 'LOAD') end io.open('closed.txt', 'w')",
         "attempt to index a string value"},
        {L"zeCmd(string.rep('a', 1e8))", "lua: a command line longer than 1000000 characters; refused"},
        {L"zeCmd(string.rep('a', 1000001))", "lua: a command line longer than 1000000 characters; refused"},
        {L"zeSetVar('x', string.rep('1', 1000001))", "lua: a command line longer than 1000000 characters; refused"},
    };
    for (const auto& row : rows) {
        Testing::TempGameDir outside;
        const std::wstring text = WithFolder(row.text, outside);
        const std::string logged = NHelper::ws2s(WithFolder(NHelper::s2ws(row.logged), outside));
        SCOPED_TRACE(NHelper::ws2s(text));
        outside.Write("victim.lua", "zeLog('PAY' .. 'LOAD')\n");
        outside.Write("native.so", "not a library");
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("// nothing\n"));
        host.ClearLog();

        EXPECT_FALSE(ConfinedLua().Load(-1, text));
        EXPECT_EQ(host.LogCount(logged), 1) << host.Log();
        EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
        EXPECT_EQ(host.LogCount("PAYLOAD"), 0) << host.Log();
        EXPECT_EQ(outside.List(), (std::vector<std::string>{"native.so", "victim.lua"}));
        EXPECT_EQ(outside.Read("victim.lua"), "zeLog('PAY' .. 'LOAD')\n");
        // Only os.exit ends the game, as endGame does.
        EXPECT_EQ(host.Core().gameover.load(), std::wstring_view(row.text) == L"os.exit(3)");
        EXPECT_TRUE(ConfinedLua().Load(-1, L"zeLog('next ' .. 'line')"));
        EXPECT_EQ(host.LogCount("next line"), 1);
    }
}

TEST(ExternScriptMgrConfinement, FilesInTheGameFoldersAreReadAndWrittenWhateverTheirCase)
{
    Testing::ScriptHost host;
    host.WriteFile("Data/Notes/Readme.TXT", "from the game");
    host.WriteFile("Notes.TXT", "the game's notes");
    host.WriteFile("Lib/Util.lua", "return {seven = 7}\n");
    host.WriteFile("Lib/Helper.lua", "helped = true\n");
    ASSERT_TRUE(host.Start("// nothing\n"));
    const Testing::TempGameDir& game = host.engine.game;
    const Testing::TempGameDir& write = host.engine.user;
    const wchar_t* const runs[] = {
        // Reads fall back from the write folder to the game folder.
        L"assert(io.open('data/notes/readme.txt'):read('a') == 'from the game')",
        L"for line in io.lines('DATA/notes/README.txt') do assert(line == 'from the game') end",
        L"io.input('Data\\\\Notes\\\\readme.txt') assert(io.read('a') == 'from the game') io.input(io.stdin)",
        // Writes go to the write folder, and reads find them there first.
        L"assert(io.open('notes.txt'):read('a') == \"the game's notes\")",
        L"local f = assert(io.open('notes.txt', 'w')) f:write('changed') f:close()",
        L"assert(io.open('NOTES.txt'):read('a') == 'changed')",
        L"io.output('kept.txt') io.write('kept') io.close() io.output(io.stdout)",
        L"assert(os.rename('Kept.txt', 'sub/../renamed.txt'))",
        L"local t = os.tmpname() assert(io.open(t, 'w')):close() assert(os.remove(t))",
        L"assert(require('lib.util').seven == 7) assert(package.searchpath('lib.util', package.path) == './lib/util.lua')",
        L"dofile('lib/helper.lua') assert(helped) assert(loadfile('LIB/UTIL.lua')().seven == 7)",
        // Characters, not bytes, count toward the line bound.
        L"zeCmd('//' .. string.rep('\u00e9', 600000))",
    };
    for (const wchar_t* text : runs)
        EXPECT_TRUE(ConfinedLua().Load(-1, text)) << NHelper::ws2s(text) << host.Log();
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
    EXPECT_EQ(game.Read("Notes.TXT"), "the game's notes");
    EXPECT_EQ(write.Read("notes.txt"), "changed");
    EXPECT_EQ(write.Read("renamed.txt"), "kept");
    EXPECT_FALSE(game.Exists("renamed.txt"));
    for (const std::string& name : write.List())
        EXPECT_NE(name.rfind("lua_", 0), 0u) << name << " is left over";
}

void MakeLink(const std::string& target, const std::string& at) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at; }

// Links in the game folder and the write folder: one that stays inside is followed by every file
// function, one that leads out (directly, by a chain, into /proc) is one error naming the name.
TEST(ExternScriptMgrConfinement, LinksThatLeadOutAreOneErrorAndThoseInsideWork)
{
    const struct {
        const wchar_t* text;
        const char* logged;  // nullptr: the line runs
    } rows[] = {
        {L"assert(io.open('lnk_in/readme.txt'):read('a') == 'inside')", nullptr},
        {L"for line in io.lines('LNK_IN/readme.txt') do assert(line == 'inside') end", nullptr},
        {L"assert(loadfile('lnk_in/mod.lua')().seven == 7)", nullptr},
        {L"assert(dofile('lnk_in/mod.lua').seven == 7)", nullptr},
        {L"package.path = 'lnk_in/?.lua' assert(require('mod').seven == 7)", nullptr},
        {L"local f = assert(io.open('wlnk_in/new.txt', 'w')) f:write('x') f:close()", nullptr},
        {L"assert(os.rename('wlnk_in/kept.txt', 'wlnk_in/moved.txt'))", nullptr},
        {L"assert(os.remove('wlnk_in/kept.txt'))", nullptr},
        {L"io.open('lnk_out/victim.lua')", "io.open: 'lnk_out/victim.lua' leads outside the game folder; refused"},
        {L"io.open('lnkf_out')", "io.open: 'lnkf_out' leads outside the game folder; refused"},
        {L"io.open('chain_out')", "io.open: 'chain_out' leads outside the game folder; refused"},
        {L"io.open('proc/environ')", "io.open: 'proc/environ' leads outside the game folder; refused"},
        {L"io.open('wlnkf_out', 'w')", "io.open: 'wlnkf_out' leads outside the write folder; refused"},
        {L"io.open('wlnk_out/victim.lua', 'a')", "io.open: 'wlnk_out/victim.lua' leads outside the write folder"},
        {L"for line in io.lines('lnk_out/victim.lua') do end", "io.lines: 'lnk_out/victim.lua' leads outside"},
        {L"loadfile('lnk_out/victim.lua')", "loadfile: 'lnk_out/victim.lua' leads outside the game folder"},
        {L"dofile('lnk_out/victim.lua')", "dofile: 'lnk_out/victim.lua' leads outside the game folder"},
        {L"package.path = 'lnk_out/?.lua' require('victim')",
         "no file 'lnk_out/victim.lua' (leads outside the game folder)"},
        {L"io.input('lnk_out/victim.lua')", "io.input: 'lnk_out/victim.lua' leads outside the game folder"},
        {L"io.output('wlnk_out/written')", "io.output: 'wlnk_out/written' leads outside the write folder"},
        {L"os.remove('wlnk_out/victim.lua')", "os.remove: 'wlnk_out/victim.lua' leads outside the write folder"},
        {L"os.rename('wlnk_out/victim.lua', 'stolen.lua')",
         "os.rename: 'wlnk_out/victim.lua' leads outside the write folder"},
        {L"io.open('inside.txt', 'w'):close() os.rename('inside.txt', 'wlnk_out/moved')",
         "os.rename: 'wlnk_out/moved' leads outside the write folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.text));
        Testing::TempGameDir outside;
        outside.Write("victim.lua", "zeLog('PAY' .. 'LOAD') return {}\n");
        Testing::ScriptHost host;
        host.WriteFile("Lib/readme.txt", "inside");
        host.WriteFile("Lib/mod.lua", "return {seven = 7}\n");
        const Testing::TempGameDir& game = host.engine.game;
        const Testing::TempGameDir& write = host.engine.user;
        write.Write("Notes/kept.txt", "kept");
        MakeLink("Lib", game.Full("lnk_in"));
        MakeLink(outside.Path(), game.Full("lnk_out"));
        MakeLink(outside.Full("victim.lua"), game.Full("lnkf_out"));
        MakeLink("lnkf_out", game.Full("chain_out"));
        MakeLink("/proc/self", game.Full("proc"));
        MakeLink("Notes", write.Full("wlnk_in"));
        MakeLink(outside.Path(), write.Full("wlnk_out"));
        MakeLink(outside.Full("victim.lua"), write.Full("wlnkf_out"));
        ASSERT_TRUE(host.Start("// nothing\n"));
        host.ClearLog();

        EXPECT_EQ(ConfinedLua().Load(-1, row.text), row.logged == nullptr) << host.Log();
        if (row.logged) {
            EXPECT_EQ(host.LogCount(row.logged), 1) << host.Log();
        }
        EXPECT_EQ(host.LogCount("(error)"), row.logged ? 1 : 0) << host.Log();
        EXPECT_EQ(host.LogCount("PAYLOAD"), 0) << host.Log();
        EXPECT_EQ(outside.List(), std::vector<std::string>{"victim.lua"});
        EXPECT_EQ(outside.Read("victim.lua"), "zeLog('PAY' .. 'LOAD') return {}\n");
        EXPECT_TRUE(ConfinedLua().Load(-1, L"zeLog('next ' .. 'line')"));
        EXPECT_EQ(host.LogCount("next line"), 1);
    }
}

// At most so many files open from Lua at once, and no more bytes written than the bound: a
// temporary file's bytes while it is open, a named file's for good.
TEST(ExternScriptMgrConfinement, LuaHoldsBoundedFilesAndBytes)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    const Testing::TempGameDir& write = host.engine.user;
    const std::vector<std::string> before = write.List();
    struct DefaultBounds {
        ~DefaultBounds() { LuaFiles::Instance().SetBounds(LuaFiles::kDefaultMaxOpen, LuaFiles::kDefaultMaxBytes); }
    } defaults;
    LuaFiles::Instance().SetBounds(3, 1000);
    const int openBefore = LuaFiles::Instance().OpenCount();
    const wchar_t* const runs[] = {
        // Past the bound an open gives nil and a message, as Lua's io does; a closed file makes room.
        L"held = {assert(io.open('a.txt', 'w')), assert(io.tmpfile()), assert(io.open('a.txt'))} "
        L"local f, message = io.open('b.txt', 'w') "
        L"assert(f == nil and message:find('more than 3 files open from Lua', 1, true), message) "
        L"assert(io.tmpfile() == nil) assert(not pcall(io.lines, 'a.txt')) "
        L"held[1]:close() held[1] = assert(io.open('b.txt', 'w'))",
        L"for _, f in ipairs(held) do f:close() end held = nil",
        // Files dropped without a close are collected when the bound is reached.
        L"for i = 1, 10 do io.open('a.txt') end assert(io.open('a.txt')):close()",
        L"local f = assert(io.tmpfile()) assert(f:write(string.rep('x', 900))) assert(f:flush()) "
        L"assert(f:seek('set') == 0 and f:read('a') == string.rep('x', 900)) "
        L"f:seek('end') f:write(string.rep('y', 200)) assert(not f:flush()) f:close()",
        L"local f = assert(io.tmpfile()) f:write(string.rep('z', 900)) assert(f:flush()) f:close()",
        L"local f = assert(io.open('big.txt', 'w')) f:write(string.rep('b', 900)) assert(f:close())",
        L"local f = assert(io.open('more.txt', 'w')) f:write(string.rep('m', 200)) assert(not f:close())",
        L"collectgarbage()",
    };
    for (const wchar_t* text : runs)
        EXPECT_TRUE(ConfinedLua().Load(-1, text)) << NHelper::ws2s(text) << host.Log();
    EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("files written from Lua would hold more than 1000 bytes"), 1) << host.Log();
    EXPECT_EQ(LuaFiles::Instance().OpenCount(), openBefore);
    // The temporary files had no name in the write folder and are gone.
    std::vector<std::string> made;
    for (const std::string& name : write.List())
        if (std::find(before.begin(), before.end(), name) == before.end())
            made.push_back(name);
    EXPECT_EQ(made, (std::vector<std::string>{"a.txt", "b.txt", "big.txt", "more.txt"}));
    EXPECT_EQ(write.Read("big.txt"), std::string(900, 'b'));
    EXPECT_EQ(write.Read("more.txt"), "");
}

}  // namespace
}  // namespace zav
