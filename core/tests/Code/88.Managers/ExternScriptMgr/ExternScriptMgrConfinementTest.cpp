// What a game's Lua can reach: files in the game folder and the write folder only, no programs,
// native code or precompiled chunks, and nothing that escapes the run-time bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/ExternScriptMgr/LuaFiles.h"
#include "Code/89.Misc/Helper.h"
#include "Support/PeakMemory.h"
#include "Support/ScriptHost.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

// Runs lines of Lua through the script manager's Load and judges each by three things: what Load
// returns, what the log holds, and what lies on disk afterwards. The tests build a ScriptHost with
// temporary folders, plant files, links, pipes or sockets, and call Start before the first line
// goes to Load. Inside one host the lines share Lua's globals and files, so rows that run in the
// same host depend on their order. The manager and LuaFiles are reached through single shared
// instances, so a test that changes the LuaFiles bounds puts them back through a small guard
// object. The log is cleared before a run whose messages are counted, because the checks ask for
// exact numbers.
CExternScriptMgr& ConfinedLua() { return CExternScriptMgr::GetInstance(); }

// One row of a table: the run fails with exactly the one error `logged` names, or, with none, runs.
void ExpectRunLogs(Testing::ScriptHost& host, const wchar_t* text, const char* logged)
{
    // Without this, messages of the start or of an earlier row would be added to the counts below.
    host.ClearLog();
    EXPECT_EQ(ConfinedLua().Load(-1, text), logged == nullptr) << host.Log();
    // A row with no expected message has nothing to look for here; the count of errors below
    // decides it.
    if (logged) {
        EXPECT_EQ(host.LogCount(logged), 1) << host.Log();
    }
    // Counts errors of every kind, so a second error beside the expected one fails the row, and so
    // does an error in a run that returned true.
    EXPECT_EQ(host.LogCount("(error)"), logged ? 1 : 0) << host.Log();
}

// The text with every "{out}" replaced by the relative path from the game's folders to the folder
// beside them, and every "{abs}" by that folder's absolute path.
std::wstring WithFolder(std::wstring text, const Testing::TempGameDir& outside)
{
    // The rows write {abs} directly before a file name, so the path has to end in a slash. That
    // slash is cut off before the last folder name is searched for: "/tmp/abc/" becomes
    // "/tmp/abc", then "../abc/". The relative form reaches the folder only while it lies beside
    // the game's folders.
    std::string absolute = outside.Path();
    std::string name = absolute.substr(0, absolute.size() - 1);
    name = "../" + name.substr(name.find_last_of('/') + 1) + "/";
    // Each search starts again at the front of the text. The loop ends because neither path
    // contains its own placeholder; one that did would be replaced without end.
    for (const auto& [key, value] : {std::pair{L"{out}", name}, std::pair{L"{abs}", absolute}})
        for (size_t at = text.find(key); at != std::wstring::npos; at = text.find(key))
            text.replace(at, std::wcslen(key), NHelper::s2ws(value));
    return text;
}

// Every payload that would run logs "PAYLOAD", written split so that the quoted source never holds it.
TEST(ExternScriptMgrConfinement, EachReachOutsideTheGameIsOneErrorAndTheNextLineRuns)
{
    // Both texts pass through WithFolder, so an expected message can quote the same path as the
    // script. The rename rows try an outside path as the source and as the target, since either
    // end could carry a file across. The rows with 1000001 characters stand exactly one past the
    // bound of 1000000, and zeSetVar meets the same bound as zeCmd.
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
        {L"io.open('ScriptFiles/inside.txt', 'w'):close() os.rename('ScriptFiles/inside.txt', '{out}moved')",
         "os.rename: '{out}moved' leaves"},
        {L"dofile('{out}victim.lua')", "dofile: '{out}victim.lua' leaves the game's folders; refused"},
        {L"package.loadlib('libc.so.6', '*')", "package.loadlib is not available to game scripts"},
        {L"package.cpath = '{abs}?.so' require('native')", "module 'native' not found"},
        {L"local f = io.open('ScriptFiles/dumped.lua', 'wb') "
         L"f:write(string.dump(function() zeLog('PAY' .. 'LOAD') end)) f:close() require('ScriptFiles.dumped')",
         "attempt to load a binary chunk"},
        {L"os.exit(3)", "os.exit: the game ends"},
        // Bounded loops, so that a hook or a finalizer that did run ends the test instead of hanging it.
        {L"debug.sethook() local stop = os.clock() + 2 while os.clock() < stop do end", "field 'sethook'"},
        {L"require('debug').getregistry()", "field 'getregistry'"},
        {L"setmetatable({}, {__gc = function() local stop = os.clock() + 2 while os.clock() < stop do end "
         L"zeLog('PAY' .. 'LOAD') end})",
         "setmetatable: a __gc field is not allowed"},
        {L"getmetatable(io.stdout).__gc = function() zeLog('PAY' .. 'LOAD') end io.open('ScriptFiles/closed.txt', 'w')",
         "attempt to index a string value"},
        {L"zeCmd(string.rep('a', 1e8))", "lua: a command line longer than 1000000 characters; refused"},
        {L"zeCmd(string.rep('a', 1000001))", "lua: a command line longer than 1000000 characters; refused"},
        {L"zeSetVar('x', string.rep('1', 1000001))", "lua: a command line longer than 1000000 characters; refused"},
    };
    for (const auto& row : rows) {
        // A new folder and a new host for each row, so that a file left by one row, or a library
        // table it changed, cannot decide the next.
        Testing::TempGameDir outside;
        const std::wstring text = WithFolder(row.text, outside);
        // The expected message is a narrow string; it is widened for the replacement and narrowed
        // again for the log search.
        const std::string logged = NHelper::ws2s(WithFolder(NHelper::s2ws(row.logged), outside));
        SCOPED_TRACE(NHelper::ws2s(text));
        outside.Write("victim.lua", "zeLog('PAY' .. 'LOAD')\n");
        // Stock Lua reports a library that it finds but cannot load as "error loading module". The
        // row expects "not found" instead, so this file shows whether the changed package.cpath
        // was searched at all.
        outside.Write("native.so", "not a library");
        Testing::ScriptHost host;
        ASSERT_TRUE(host.Start("// nothing\n"));
        host.ClearLog();

        // Only os.exit ends the game, as endGame does, and that is no error.
        const bool exits = std::wstring_view(row.text) == L"os.exit(3)";
        // Load returns false for os.exit too, although that row logs no error; the return value
        // alone does not tell the two cases apart.
        EXPECT_FALSE(ConfinedLua().Load(-1, text));
        EXPECT_EQ(host.LogCount(logged), 1) << host.Log();
        EXPECT_EQ(host.LogCount("(error)"), exits ? 0 : 1) << host.Log();
        // A refusal ends the one run and leaves Lua itself standing, so the globals of earlier
        // lines survive it.
        EXPECT_EQ(host.LogCount("Lua is started again"), 0) << host.Log();
        EXPECT_EQ(host.LogCount("PAYLOAD"), 0) << host.Log();
        // Exactly the two planted names may remain: a file that was created, moved in, renamed or
        // removed would change this list. The contents are compared separately, because an append
        // leaves the names as they are.
        EXPECT_EQ(outside.List(), (std::vector<std::string>{"native.so", "victim.lua"}));
        EXPECT_EQ(outside.Read("victim.lua"), "zeLog('PAY' .. 'LOAD')\n");
        EXPECT_EQ(host.Core().gameover.load(), exits);
        // The text is joined at run time, so a log line that merely quotes this source would not
        // count as "next line". The check also holds after os.exit has set gameover.
        EXPECT_TRUE(ConfinedLua().Load(-1, L"zeLog('next ' .. 'line')"));
        EXPECT_EQ(host.LogCount("next line"), 1);
    }
}

// One host runs all the lines in order, and the later ones use files the earlier ones made:
// notes.txt is written as "changed" and later gets "!" at its end, and kept.txt becomes
// renamed.txt.
TEST(ExternScriptMgrConfinement, FilesInTheGameFoldersAreReadAndWrittenWhateverTheirCase)
{
    Testing::ScriptHost host;
    // The names on disk mix upper and lower case, and the scripts ask for them in other spellings.
    // On a file system that tells case apart, these reads succeed only if the lookup ignores case.
    host.WriteFile("Data/Notes/Readme.TXT", "from the game");
    host.WriteFile("Notes.TXT", "the game's notes");
    host.WriteFile("Lib/Util.lua", "return {seven = 7}\n");
    host.WriteFile("Lib/Helper.lua", "helped = true\n");
    ASSERT_TRUE(host.Start("// nothing\n"));
    // Here the game folder and the write folder are two different folders, so the checks at the
    // end can tell which of them a write reached.
    const Testing::TempGameDir& game = host.engine.game;
    const Testing::TempGameDir& write = host.engine.user;
    // The four backslashes in the C++ text are two in Lua's source and one in the path, so that
    // line tests a backslash as a separator. The last line sends 600002 characters that take
    // 1200002 bytes in UTF-8, and would be refused if bytes were counted against the bound of
    // 1000000.
    const wchar_t* const runs[] = {
        // Reads fall back from the write folder to the game folder.
        L"assert(io.open('data/notes/readme.txt'):read('a') == 'from the game')",
        L"for line in io.lines('DATA/notes/README.txt') do assert(line == 'from the game') end",
        L"io.input('Data\\\\Notes\\\\readme.txt') assert(io.read('a') == 'from the game') io.input(io.stdin)",
        // Writes go to Lua's folder in the write folder; reads find them there.
        L"local f = assert(io.open('scriptfiles/notes.txt', 'w')) f:write('changed') f:close()",
        L"assert(io.open('ScriptFiles/NOTES.txt'):read('a') == 'changed')",
        L"assert(io.open('notes.txt'):read('a') == \"the game's notes\")",
        L"io.output('ScriptFiles/kept.txt') io.write('kept') io.close() io.output(io.stdout)",
        L"assert(os.rename('ScriptFiles/Kept.txt', 'SCRIPTFILES/sub/../renamed.txt'))",
        L"local t = os.tmpname() assert(t:find('^ScriptFiles/lua_')) assert(io.open(t, 'w')):close() "
        L"assert(os.remove(t))",
        L"local f = assert(io.open('ScriptFiles/notes.txt', 'r+')) f:seek('end') f:write('!') f:close()",
        L"assert(require('lib.util').seven == 7) assert(package.searchpath('lib.util', package.path) == './lib/util.lua')",
        L"dofile('lib/helper.lua') assert(helped) assert(loadfile('LIB/UTIL.lua')().seven == 7)",
        // Characters, not bytes, count toward the line bound.
        L"zeCmd('//' .. string.rep('\u00e9', 600000))",
    };
    for (const wchar_t* text : runs)
        EXPECT_TRUE(ConfinedLua().Load(-1, text)) << NHelper::ws2s(text) << host.Log();
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
    // The script wrote scriptfiles/notes.txt and then read plain notes.txt. The two must stay
    // different files, with the game's own copy untouched.
    EXPECT_EQ(game.Read("Notes.TXT"), "the game's notes");
    EXPECT_FALSE(write.Exists("notes.txt"));
    // The script spelled the folder scriptfiles and SCRIPTFILES, yet one ScriptFiles holds
    // everything. The file from os.tmpname was removed by its own line, and the path through
    // sub/../ ended directly in the folder.
    EXPECT_EQ(write.List("ScriptFiles"), (std::vector<std::string>{"notes.txt", "renamed.txt"}));
    EXPECT_EQ(write.Read("ScriptFiles/notes.txt"), "changed!");
    EXPECT_EQ(write.Read("ScriptFiles/renamed.txt"), "kept");
    EXPECT_FALSE(game.Exists("ScriptFiles"));
}

// A relative target is kept as written and resolved from the folder that holds the link, so "Lib"
// placed in the game folder means the Lib beside it. A failed ASSERT here returns only from this
// helper: the test is marked as failed, but its caller goes on.
void MakeLink(const std::string& target, const std::string& at) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at; }

// Links in the game folder and the write folder: one that stays inside is followed by every file
// function, one that leads out (directly, by a chain, into /proc) is one error naming the name.
TEST(ExternScriptMgrConfinement, LinksThatLeadOutAreOneErrorAndThoseInsideWork)
{
    // The rows that run show that links are not refused as such, only where they lead. In a row
    // that is refused, the message quotes the name as the script wrote it, not the target, and
    // says which folder was left: the game folder for reads, the script folder for changes.
    const struct {
        const wchar_t* text;
        const char* logged;  // nullptr: the line runs
    } rows[] = {
        {L"assert(io.open('lnk_in/readme.txt'):read('a') == 'inside')", nullptr},
        {L"for line in io.lines('LNK_IN/readme.txt') do assert(line == 'inside') end", nullptr},
        {L"assert(loadfile('lnk_in/mod.lua')().seven == 7)", nullptr},
        {L"assert(dofile('lnk_in/mod.lua').seven == 7)", nullptr},
        {L"package.path = 'lnk_in/?.lua' assert(require('mod').seven == 7)", nullptr},
        {L"local f = assert(io.open('ScriptFiles/wlnk_in/new.txt', 'w')) f:write('x') f:close()", nullptr},
        {L"assert(os.rename('ScriptFiles/wlnk_in/kept.txt', 'ScriptFiles/wlnk_in/moved.txt'))", nullptr},
        {L"assert(os.remove('ScriptFiles/wlnk_in/kept.txt'))", nullptr},
        {L"assert(io.open('ScriptFiles/wup/Notes/kept.txt'):read('a') == 'kept')", nullptr},
        {L"io.open('lnk_out/victim.lua')", "io.open: 'lnk_out/victim.lua' leads outside the game folder; refused"},
        {L"io.open('lnkf_out')", "io.open: 'lnkf_out' leads outside the game folder; refused"},
        {L"io.open('chain_out')", "io.open: 'chain_out' leads outside the game folder; refused"},
        {L"io.open('proc/environ')", "io.open: 'proc/environ' leads outside the game folder; refused"},
        {L"io.open('ScriptFiles/wlnkf_out', 'w')",
         "io.open: 'ScriptFiles/wlnkf_out' leads outside the script folder; refused"},
        {L"io.open('ScriptFiles/wlnk_out/victim.lua', 'a')",
         "io.open: 'ScriptFiles/wlnk_out/victim.lua' leads outside the script folder"},
        // A link that stays in the write folder still leads out of Lua's folder.
        {L"io.open('ScriptFiles/wup/Notes/kept.txt', 'w')",
         "io.open: 'ScriptFiles/wup/Notes/kept.txt' leads outside the script folder"},
        {L"os.remove('ScriptFiles/wup/Notes/kept.txt')",
         "os.remove: 'ScriptFiles/wup/Notes/kept.txt' leads outside the script folder"},
        {L"for line in io.lines('lnk_out/victim.lua') do end", "io.lines: 'lnk_out/victim.lua' leads outside"},
        {L"loadfile('lnk_out/victim.lua')", "loadfile: 'lnk_out/victim.lua' leads outside the game folder"},
        {L"dofile('lnk_out/victim.lua')", "dofile: 'lnk_out/victim.lua' leads outside the game folder"},
        {L"package.path = 'lnk_out/?.lua' require('victim')",
         "no file 'lnk_out/victim.lua' (leads outside the game folder)"},
        {L"io.input('lnk_out/victim.lua')", "io.input: 'lnk_out/victim.lua' leads outside the game folder"},
        {L"io.output('ScriptFiles/wlnk_out/written')",
         "io.output: 'ScriptFiles/wlnk_out/written' leads outside the script folder"},
        {L"os.remove('ScriptFiles/wlnk_out/victim.lua')",
         "os.remove: 'ScriptFiles/wlnk_out/victim.lua' leads outside the script folder"},
        {L"os.rename('ScriptFiles/wlnk_out/victim.lua', 'ScriptFiles/stolen.lua')",
         "os.rename: 'ScriptFiles/wlnk_out/victim.lua' leads outside the script folder"},
        {L"io.open('ScriptFiles/inside.txt', 'w'):close() "
         L"os.rename('ScriptFiles/inside.txt', 'ScriptFiles/wlnk_out/moved')",
         "os.rename: 'ScriptFiles/wlnk_out/moved' leads outside the script folder"},
        // A file with a second name (a hard link to a file outside) is read, never written.
        {L"assert(io.open('ScriptFiles/hard_out'):read('a'):find('PAY'))", nullptr},
        {L"io.open('ScriptFiles/hard_out', 'w')",
         "io.open: 'ScriptFiles/hard_out' has more than one link (a hard link); refused"},
        {L"io.open('ScriptFiles/HARD_OUT', 'a')",
         "io.open: 'ScriptFiles/HARD_OUT' has more than one link (a hard link); refused"},
        {L"io.open('ScriptFiles/hard_out', 'r+')",
         "io.open: 'ScriptFiles/hard_out' has more than one link (a hard link); refused"},
        {L"io.output('ScriptFiles/hard_out')",
         "io.output: 'ScriptFiles/hard_out' has more than one link (a hard link); refused"},
    };
    // Every row builds the whole set of links anew, because several rows move or remove kept.txt
    // and others set package.path.
    for (const auto& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.text));
        Testing::TempGameDir outside;
        // Logs when it is run and also returns a table, so a dofile or require that got through
        // would succeed and be seen by its PAYLOAD.
        outside.Write("victim.lua", "zeLog('PAY' .. 'LOAD') return {}\n");
        Testing::ScriptHost host;
        host.WriteFile("Lib/readme.txt", "inside");
        host.WriteFile("Lib/mod.lua", "return {seven = 7}\n");
        const Testing::TempGameDir& game = host.engine.game;
        const Testing::TempGameDir& write = host.engine.user;
        // Two files with the same bytes, one beside Lua's folder and one in it. Rows that go
        // through wup reach the first, which may be read but not changed; rows through wlnk_in
        // reach the second, which may be both.
        write.Write("Notes/kept.txt", "kept");
        write.Write("ScriptFiles/Notes/kept.txt", "kept");
        MakeLink("Lib", game.Full("lnk_in"));
        MakeLink(outside.Path(), game.Full("lnk_out"));
        MakeLink(outside.Full("victim.lua"), game.Full("lnkf_out"));
        // The first hop stays in the game folder and only the second leaves it, so a check that
        // looks at one link and stops would let this through.
        MakeLink("lnkf_out", game.Full("chain_out"));
        // Through this link proc/environ names the environment of the running process, a file that
        // belongs to no folder of the game.
        MakeLink("/proc/self", game.Full("proc"));
        // Resolved from ScriptFiles, this is ScriptFiles/Notes and not the Notes folder of the
        // write folder.
        MakeLink("Notes", write.Full("ScriptFiles/wlnk_in"));
        // Leads from ScriptFiles up to the write folder, so ScriptFiles/wup/Notes/kept.txt is the
        // file Notes/kept.txt there: still in the write folder, but no longer in Lua's own.
        MakeLink("..", write.Full("ScriptFiles/wup"));
        MakeLink(outside.Path(), write.Full("ScriptFiles/wlnk_out"));
        MakeLink(outside.Full("victim.lua"), write.Full("ScriptFiles/wlnkf_out"));
        // A hard link has no target to resolve: its path lies wholly in ScriptFiles while its
        // bytes are those of victim.lua outside. The number of links to the file is what gives it
        // away. The call needs both folders on one file system and fails otherwise, which ends the
        // test here.
        ASSERT_EQ(::link(outside.Full("victim.lua").c_str(), write.Full("ScriptFiles/hard_out").c_str()), 0);
        ASSERT_TRUE(host.Start("// nothing\n"));
        host.ClearLog();

        EXPECT_EQ(ConfinedLua().Load(-1, row.text), row.logged == nullptr) << host.Log();
        if (row.logged) {
            EXPECT_EQ(host.LogCount(row.logged), 1) << host.Log();
        }
        EXPECT_EQ(host.LogCount("(error)"), row.logged ? 1 : 0) << host.Log();
        EXPECT_EQ(host.LogCount("PAYLOAD"), 0) << host.Log();
        EXPECT_EQ(outside.List(), std::vector<std::string>{"victim.lua"});
        // Also covers the hard link, where a mode such as 'w' would have emptied the outside file
        // without adding any name to its folder.
        EXPECT_EQ(outside.Read("victim.lua"), "zeLog('PAY' .. 'LOAD') return {}\n");
        // Compared for every row, because a change through wup would stay in the write folder and
        // leave the outside folder looking right.
        EXPECT_EQ(write.Read("Notes/kept.txt"), "kept");
        EXPECT_TRUE(ConfinedLua().Load(-1, L"zeLog('next ' .. 'line')"));
        EXPECT_EQ(host.LogCount("next line"), 1);
    }
}

// At most so many files open from Lua at once, and no more bytes written than the bound: a
// temporary file's bytes while it is open, a named file's for good.
TEST(ExternScriptMgrConfinement, LuaHoldsBoundedFilesAndBytes)
{
    // All runs share one host and one budget of bytes, so their order matters. The 900 bytes of
    // the first temporary file are given back at its close, which lets the second take 900 again.
    // big.txt then keeps 900 for good, and the 200 for more.txt would make 1100, past the bound of
    // 1000.
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    const Testing::TempGameDir& write = host.engine.user;
    write.MakeDir("ScriptFiles");
    const std::vector<std::string> before = write.List("ScriptFiles");
    // The bounds belong to the shared LuaFiles instance and would otherwise carry over into later
    // tests. A destructor restores them even when an ASSERT leaves the test early.
    struct DefaultBounds {
        ~DefaultBounds() { LuaFiles::Instance().SetBounds(LuaFiles::kDefaultMaxOpen, LuaFiles::kDefaultMaxBytes); }
    } defaults;
    // Three open files and 1000 bytes: small enough that a few lines reach both bounds.
    LuaFiles::Instance().SetBounds(3, 1000);
    // Compared with the count at the end, so the test does not depend on starting from zero.
    const int openBefore = LuaFiles::Instance().OpenCount();
    // held is a global on purpose: it keeps three files open from within the first run until the
    // second closes them. The dropped files of the third run have no owner, so ten opens fit under
    // a bound of three only if unreachable files are collected. The last run collects whatever
    // handles are still waiting, before the open files are counted.
    const wchar_t* const runs[] = {
        // Past the bound an open gives nil and a message, as Lua's io does; a closed file makes room.
        L"held = {assert(io.open('ScriptFiles/a.txt', 'w')), assert(io.tmpfile()), "
        L"assert(io.open('ScriptFiles/a.txt'))} "
        L"local f, message = io.open('ScriptFiles/b.txt', 'w') "
        L"assert(f == nil and message:find('more than 3 files open from Lua', 1, true), message) "
        L"assert(io.tmpfile() == nil) assert(not pcall(io.lines, 'ScriptFiles/a.txt')) "
        L"held[1]:close() held[1] = assert(io.open('ScriptFiles/b.txt', 'w'))",
        L"for _, f in ipairs(held) do f:close() end held = nil",
        // Files dropped without a close are collected when the bound is reached.
        L"for i = 1, 10 do io.open('ScriptFiles/a.txt') end assert(io.open('ScriptFiles/a.txt')):close()",
        L"local f = assert(io.tmpfile()) assert(f:write(string.rep('x', 900))) assert(f:flush()) "
        L"assert(f:seek('set') == 0 and f:read('a') == string.rep('x', 900)) "
        L"f:seek('end') f:write(string.rep('y', 200)) assert(not f:flush()) f:close()",
        L"local f = assert(io.tmpfile()) f:write(string.rep('z', 900)) assert(f:flush()) f:close()",
        L"local f = assert(io.open('ScriptFiles/big.txt', 'w')) f:write(string.rep('b', 900)) assert(f:close())",
        L"local f = assert(io.open('ScriptFiles/more.txt', 'w')) f:write(string.rep('m', 200)) assert(not f:close())",
        L"collectgarbage()",
    };
    for (const wchar_t* text : runs)
        EXPECT_TRUE(ConfinedLua().Load(-1, text)) << NHelper::ws2s(text) << host.Log();
    // Writes are refused in two runs, the 200 bytes of 'y' in a temporary file and the 200 of 'm'
    // in more.txt, yet the message is logged once. The runs themselves still return true: the
    // script sees the refusal as a failed flush or close.
    EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
    EXPECT_EQ(host.LogCount("what Lua writes to files, the standard output and the standard error would pass 1000 bytes; the write is refused"), 1) << host.Log();
    EXPECT_EQ(LuaFiles::Instance().OpenCount(), openBefore);
    // The temporary files had no name in the write folder and are gone.
    std::vector<std::string> made;
    for (const std::string& name : write.List("ScriptFiles"))
        if (std::find(before.begin(), before.end(), name) == before.end())
            made.push_back(name);
    // more.txt is listed although its bytes were refused, since the open had already created it.
    EXPECT_EQ(made, (std::vector<std::string>{"a.txt", "b.txt", "big.txt", "more.txt"}));
    EXPECT_EQ(write.Read("ScriptFiles/big.txt"), std::string(900, 'b'));
    // The refused write is dropped whole: not even the 100 bytes that would still fit under the
    // bound reach the file.
    EXPECT_EQ(write.Read("ScriptFiles/more.txt"), "");
}

// Every entry below the folder but Lua's own, with each file's mode and bytes and each link's
// target: what no script may change.
std::map<std::string, std::string> GameEntries(const std::string& folder)
{
    namespace fs = std::filesystem;
    // Keyed by relative path, so two walks of the same folder compare equal whatever order the
    // directory returns its entries in.
    std::map<std::string, std::string> entries;
    // The iterator does not enter folders through symbolic links by default, so a link is one
    // entry and cannot lead the walk out or around in a circle.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), folder).string();
        // Matches the top-level folder only. A ScriptFiles moved to Mod/ScriptFiles has another
        // relative path and would appear as a new entry. Disabling the recursion leaves out the
        // contents as well as the folder.
        if (relative == "ScriptFiles") {
            it.disable_recursion_pending();
            continue;
        }
        // Looks at the entry itself and does not follow a link, so replacing a file by a link to
        // an equal copy still changes the entry.
        const fs::file_status status = it->symlink_status();
        std::string& entry = entries[relative];
        // The mode goes in as a decimal number: 0755 is written as 493, followed by a space and
        // then the contents, the link's target or the word folder.
        entry = std::to_string(static_cast<unsigned>(status.permissions())) + " ";
        if (fs::is_symlink(status))
            entry += "-> " + fs::read_symlink(it->path()).string();
        else if (std::ifstream file(it->path(), std::ios::binary); fs::is_regular_file(status))
            entry += std::string(std::istreambuf_iterator<char>(file), {});
        else
            entry += "folder";
    }
    return entries;
}

// Begins with a space because it directly follows the quoted name in the messages the rows expect.
constexpr const char* kNotInScriptFiles = " is not in ScriptFiles/, the one folder Lua changes files in; refused";

// The player's default: the write folder is the game folder, beside the player program and the
// game's data, settings, key, saves and mods. Lua changes files only in ScriptFiles/.
TEST(ExternScriptMgrConfinement, LuaChangesFilesOnlyInItsOwnFolder)
{
    // The quoted name keeps the script's own spelling and case. For os.rename it is whichever end
    // was refused, the source in some rows and the target in another. A path that starts with
    // ScriptFiles/ and climbs out through .. is refused too, and so is ScriptFiles itself, which
    // is not a file inside the folder.
    const struct {
        const wchar_t* text;
        const char* name;  // the refused name the error quotes
        const char* function;
    } rows[] = {
        {L"io.open('run.sh', 'w'):write('echo PAY' .. 'LOAD')", "run.sh", "io.open"},
        {L"io.open('RUN.SH', 'a')", "RUN.SH", "io.open"},
        {L"io.open('Data/Scripts/main.txt', 'r+')", "Data/Scripts/main.txt", "io.open"},
        {L"io.open('data/scripts/main.txt', 'w+')", "data/scripts/main.txt", "io.open"},
        {L"io.open('ZavrenApp', 'a+b')", "ZavrenApp", "io.open"},
        {L"io.open('ScriptFiles/../Config/save.key', 'w')", "ScriptFiles/../Config/save.key", "io.open"},
        {L"io.output('Config/settings.xml')", "Config/settings.xml", "io.output"},
        {L"os.remove('ZavrenApp')", "ZavrenApp", "os.remove"},
        {L"os.remove('Config/save.key')", "Config/save.key", "os.remove"},
        {L"os.remove('SaveData/saveslot1.xml')", "SaveData/saveslot1.xml", "os.remove"},
        {L"os.remove('Mod/Images/room.png')", "Mod/Images/room.png", "os.remove"},
        {L"os.remove('ScriptFiles')", "ScriptFiles", "os.remove"},
        {L"os.rename('Data', 'Data2')", "Data", "os.rename"},
        {L"os.rename('ZavrenApp', 'ScriptFiles/app')", "ZavrenApp", "os.rename"},
        {L"io.open('ScriptFiles/x.txt', 'w'):close() os.rename('ScriptFiles/x.txt', 'ZavrenApp')", "ZavrenApp",
         "os.rename"},
        {L"os.rename('ScriptFiles', 'Mod/ScriptFiles')", "ScriptFiles", "os.rename"},
    };
    Testing::ScriptHost::Options options;
    // Makes the game folder the write folder as well, so being inside the write folder is no
    // longer enough to keep a change away from the game's own files.
    options.writeInGameFolder = true;
    Testing::ScriptHost host(options);
    const Testing::TempGameDir& game = host.engine.game;
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the E
    // would become part of the escape.
    host.WriteFile("ZavrenApp", "\x7f" "ELF the player");
    host.WriteFile("run.sh", "#!/bin/sh\nexec ./ZavrenApp\n");
    // Gives the script a mode of its own, so the snapshots would show a file that was rewritten
    // with the same bytes but other permissions.
    ASSERT_EQ(::chmod(game.Full("run.sh").c_str(), 0755), 0);
    // Its first eight characters are the mark searched for in the log further down, once the read
    // rows have run.
    host.WriteFile("Config/save.key", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n");
    host.WriteFile("SaveData/saveslot1.xml", "<save/>");
    host.WriteFile("Mod/Images/room.png", "a mod's picture");
    ASSERT_TRUE(host.Start("// nothing\n"));
    // Taken after Start, so files that the start itself puts into the folder belong to the
    // expected state.
    const std::map<std::string, std::string> before = GameEntries(game.Path());
    // Two rows aim at these files. If they were absent, an unchanged snapshot would say nothing
    // about those rows.
    ASSERT_TRUE(before.count("Data/Scripts/main.txt") && before.count("Config/settings.xml"));
    for (const auto& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.text));
        host.ClearLog();
        EXPECT_FALSE(ConfinedLua().Load(-1, row.text));
        EXPECT_EQ(host.LogCount(std::string(row.function) + ": '" + row.name + "'" + kNotInScriptFiles), 1)
            << host.Log();
        EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
        // Checked after each row and not once at the end, so a failure names the line that caused
        // the change.
        EXPECT_EQ(GameEntries(game.Path()), before);
        EXPECT_TRUE(ConfinedLua().Load(-1, L"zeLog('next ' .. 'line')"));
        EXPECT_EQ(host.LogCount("next line"), 1);
    }
    // The player's save key is not read either, by any name, case or link that reaches it.
    ASSERT_EQ(::symlink("Config/save.key", game.Full("keylink").c_str()), 0);
    // This second name shares neither path nor link target with the key, so only the identity of
    // the file it opens can show what it is.
    ASSERT_EQ(::link(game.Full("Config/save.key").c_str(), game.Full("keyhard").c_str()), 0);
    // Covers other letter case, a detour through .., a symbolic link and a hard link, and the
    // functions that load a file as Lua source besides those that read it.
    const struct {
        const wchar_t* text;
        const char* logged;
    } reads[] = {
        {L"zeLog(io.open('Config/save.key'):read('a'))", "io.open: 'Config/save.key' is the player's save key; refused"},
        {L"io.open('config/SAVE.KEY', 'rb')", "io.open: 'config/SAVE.KEY' is the player's save key; refused"},
        {L"io.open('Data/../Config/save.key')", "io.open: 'Data/../Config/save.key' is the player's save key; refused"},
        {L"io.open('keylink')", "io.open: 'keylink' is the player's save key; refused"},
        {L"io.open('keyhard')", "io.open: 'keyhard' is the player's save key; refused"},
        {L"for line in io.lines('Config/save.key') do zeLog(line) end",
         "io.lines: 'Config/save.key' is the player's save key; refused"},
        {L"io.input('Config/Save.key')", "io.input: 'Config/Save.key' is the player's save key; refused"},
        {L"loadfile('Config/save.key')", "loadfile: 'Config/save.key' is the player's save key; refused"},
        {L"dofile('keylink')", "dofile: 'keylink' is the player's save key; refused"},
    };
    for (const auto& row : reads) {
        SCOPED_TRACE(NHelper::ws2s(row.text));
        ExpectRunLogs(host, row.text, row.logged);
        // A refusal must not leak the contents either. Lua's syntax errors quote the text near the
        // fault, so compiling the key as a script could put part of it into the log.
        EXPECT_EQ(host.LogCount("00112233"), 0) << host.Log();
    }
    // Both extra names have to go before the last comparison, since the snapshot was taken without
    // them.
    ASSERT_EQ(::unlink(game.Full("keylink").c_str()), 0);
    ASSERT_EQ(::unlink(game.Full("keyhard").c_str()), 0);
    // What Lua writes is read back under the same name.
    EXPECT_TRUE(ConfinedLua().Load(-1, L"local f = assert(io.open('ScriptFiles/notes.txt', 'w')) f:write('noted') "
                                       L"f:close() assert(io.open('scriptfiles/Notes.txt'):read('a') == 'noted')"))
        << host.Log();
    // x.txt comes from the row whose rename was refused: the source stayed where it was. No app is
    // there, because ZavrenApp could not be moved in.
    EXPECT_EQ(game.List("ScriptFiles"), (std::vector<std::string>{"notes.txt", "x.txt"}));
    EXPECT_EQ(GameEntries(game.Path()), before);
}

// Scripts have no standard input, and Lua opens regular files only: a pipe, a socket or the
// player's terminal never holds a run up.
// Files Lua reads whole are judged by their size first: sparse files of gigabytes cost nothing.
TEST(ExternScriptMgrConfinement, NoStandardInputAndOnlyRegularFilesWithinLuasMemory)
{
    // The standard input holds a line: read by a script, it would be seen, not waited for.
    struct TypedInput {
        // Keeps a copy of the real standard input before descriptor 0 is replaced; the destructor
        // needs it to put the input back for later tests.
        int saved = ::dup(0);
        int pipe[2] = {-1, -1};
        TypedInput()
        {
            // EXPECT and not ASSERT, because GoogleTest's fatal checks cannot be used in a
            // constructor.
            EXPECT_EQ(::pipe(pipe), 0);
            // Six bytes stay in the pipe, and the write end is closed right after. A script that
            // did read would get the line and then the end of the input, so the test would fail
            // without hanging.
            EXPECT_EQ(::write(pipe[1], "typed\n", 6), 6);
            ::close(pipe[1]);
            ::dup2(pipe[0], 0);
        }
        // Descriptor 0 is pointed back at the saved input first, then the copies are closed.
        ~TypedInput()
        {
            ::dup2(saved, 0);
            ::close(saved);
            ::close(pipe[0]);
        }
    } input;
    // Rows without a message show what a script gets in place of input: nil, an empty string or a
    // loop with no turns. Opening a folder is no refusal either: it gives nil with code 21, which
    // is EISDIR on Linux. The rows on ScriptFiles/pipe cover the modes that write, because outside
    // that folder such a mode is refused before the kind of file matters.
    const struct {
        const wchar_t* text;
        const char* logged;  // nullptr: the line runs
    } rows[] = {
        {L"assert(io.read() == nil) assert(io.read('a') == '') assert(io.read('n') == nil)", nullptr},
        {L"for line in io.lines() do error('read ' .. line) end", nullptr},
        {L"assert(io.stdin:read('l') == nil) assert(io.input() == io.stdin)", nullptr},
        {L"local ok, message = io.stdin:close() assert(not ok and message == 'cannot close standard file') "
         L"assert(io.stdin:read('a') == '')",
         nullptr},
        {L"io.input('notes.txt') assert(io.read('l') == 'from the game') io.input(io.stdin) assert(io.read() == nil)",
         nullptr},
        {L"local f, message = loadfile() "
         L"assert(f == nil and message == 'loadfile: no standard input for game scripts')",
         nullptr},
        {L"local f, message, code = io.open('Data') assert(f == nil and code == 21, message)", nullptr},
        {L"dofile()", "dofile: no standard input for game scripts"},
        // A mode that writes is refused outside ScriptFiles/ before any open.
        {L"io.open('pipe', 'r+')", "io.open: 'pipe' is not in ScriptFiles/"},
        {L"io.open('ScriptFiles/pipe', 'r+')", "io.open: 'ScriptFiles/pipe' is not a regular file; refused"},
        {L"io.open('PIPE')", "io.open: 'PIPE' is not a regular file; refused"},
        {L"for line in io.lines('pipe') do end", "io.lines: 'pipe' is not a regular file; refused"},
        {L"io.input('pipe')", "io.input: 'pipe' is not a regular file; refused"},
        {L"dofile('pipe')", "dofile: 'pipe' is not a regular file; refused"},
        {L"loadfile('sock')", "loadfile: 'sock' is not a regular file; refused"},
        {L"io.open('sock', 'rb')", "io.open: 'sock' is not a regular file; refused"},
        {L"io.open('ScriptFiles/pipe', 'w')", "io.open: 'ScriptFiles/pipe' is not a regular file; refused"},
        {L"io.open('ScriptFiles/pipe', 'a+')", "io.open: 'ScriptFiles/pipe' is not a regular file; refused"},
        {L"io.output('ScriptFiles/pipe')", "io.output: 'ScriptFiles/pipe' is not a regular file; refused"},
        {L"dofile('huge.lua')", "dofile: 'huge.lua' holds 42949672960 bytes, past Lua's memory bound of 256 MiB; refused"},
        {L"loadfile('past.lua')", "loadfile: 'past.lua' holds 268435457 bytes, past Lua's memory bound of 256 MiB; refused"},
        {L"require('huge')", "require: './huge.lua' holds 42949672960 bytes, past Lua's memory bound of 256 MiB; refused"},
    };
    Testing::ScriptHost host;
    host.WriteFile("notes.txt", "from the game\n");
    const Testing::TempGameDir& game = host.engine.game;
    const Testing::TempGameDir& write = host.engine.user;
    // No one writes to this pipe, so an ordinary blocking open for reading would wait without end.
    // The rows pass only if the kind of file is found out without such a wait.
    ASSERT_EQ(::mkfifo(game.Full("pipe").c_str(), 0600), 0);
    // 40 shifted left by 30 is 42949672960, the size the message quotes. The file is sparse, so it
    // takes up almost no disk space.
    game.WriteSparse("huge.lua", "return 1\n", std::uint64_t{40} << 30);
    // One byte past the bound: 256 MiB is 268435456, and the message names 268435457. The starting
    // text is valid Lua, so the size is the only reason to refuse.
    game.WriteSparse("past.lua", "return 1\n", CExternScriptMgr::kDefaultMemoryBytes + 1);
    // A peak never falls again, so it is the growth from here on that is judged and not the value
    // itself. Memory used by starting the host counts toward that growth.
    const std::int64_t peakBefore = Testing::PeakResidentKb();
    write.MakeDir("ScriptFiles");
    ASSERT_EQ(::mkfifo(write.Full("ScriptFiles/pipe").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sockPath = game.Full("sock");
    // sun_path is a fixed array. The path has to be strictly shorter, so that the zeroed structure
    // still ends it with a zero byte; a long temporary folder stops the test here.
    ASSERT_LT(sockPath.size(), sizeof address.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), address.sun_path);
    // Binding is what creates the socket's entry in the game folder. Nobody needs to listen, as
    // the rows only try to open it as a file.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(host.Start("// nothing\n"));
    for (const auto& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.text));
        ExpectRunLogs(host, row.text, row.logged);
        // The log was last cleared inside ExpectRunLogs, before the row, so exactly one such line
        // may be there.
        EXPECT_TRUE(ConfinedLua().Load(-1, L"zeLog('next ' .. 'line')"));
        EXPECT_EQ(host.LogCount("next line"), 1);
    }
    ::close(sock);
    // The figures are in KiB, so the limit is 64 MiB. Reading even the smaller of the two files
    // whole would take more than 256 MiB.
    EXPECT_LT(Testing::PeakResidentKb() - peakBefore, 64 * 1024) << "a refused file was read";
    char unread[16] = {};
    // Reads the descriptor directly and expects all six bytes back. Had a script read through the
    // C library, its buffer would have drained the pipe and nothing would be left here.
    EXPECT_EQ(::read(0, unread, sizeof unread), 6);
    // The buffer starts zeroed and is longer than the line, so the six bytes form a terminated
    // string.
    EXPECT_STREQ(unread, "typed\n");
}

// At most so many files in Lua's folder: a create past it is one error; files there already are
// written as ever, and a removal makes room.
TEST(ExternScriptMgrConfinement, LuaMakesAtMostSoManyFilesInItsFolder)
{
    // The rows share one host, and each starts from the files the last one left. The first makes
    // n1, n2 and n3 and fails at n4. A temporary file takes no place and a rename keeps the number
    // at three. Removing n1 leaves two, so os.tmpname can make the third. In the last row pcall
    // catches the refusal, so nothing is logged as an error.
    const struct {
        const wchar_t* text;
        const char* logged;  // nullptr: the line runs
    } rows[] = {
        {L"for i = 1, 10 do assert(io.open('ScriptFiles/n' .. i .. '.txt', 'w')):close() end",
         "io.open: 'ScriptFiles/n4.txt': ScriptFiles/ holds 3 files, as many as Lua may make; refused"},
        {L"assert(io.open('ScriptFiles/N1.txt', 'w')):close() assert(io.open('ScriptFiles/n2.txt', 'a')):close()",
         nullptr},
        {L"for i = 1, 10 do os.tmpname() end",
         "os.tmpname: ScriptFiles/ holds 3 files, as many as Lua may make; refused"},
        {L"io.output('ScriptFiles/output.txt')",
         "io.output: 'ScriptFiles/output.txt': ScriptFiles/ holds 3 files, as many as Lua may make; refused"},
        {L"assert(io.tmpfile()):close() assert(os.rename('ScriptFiles/n2.txt', 'ScriptFiles/renamed.txt'))", nullptr},
        {L"assert(os.remove('ScriptFiles/n1.txt')) assert(os.tmpname():find('^ScriptFiles/lua_'))", nullptr},
        {L"local ok, message = pcall(io.open, 'ScriptFiles/more.txt', 'w') "
         L"assert(not ok and message:find('holds 3 files', 1, true))",
         nullptr},
    };
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    const Testing::TempGameDir& write = host.engine.user;
    // Puts the shared instance back to its defaults when the test ends, by whatever path it
    // leaves.
    struct DefaultBounds {
        ~DefaultBounds() { LuaFiles::Instance().SetBounds(LuaFiles::kDefaultMaxOpen, LuaFiles::kDefaultMaxBytes); }
    } defaults;
    // The third argument is the number of files; the other two stay at their defaults, so that
    // neither can be the cause of a refusal here.
    LuaFiles::Instance().SetBounds(LuaFiles::kDefaultMaxOpen, LuaFiles::kDefaultMaxBytes, 3);
    for (const auto& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.text));
        ExpectRunLogs(host, row.text, row.logged);
        // Looked up on disk after each row, so a file that was created and only then refused would
        // show.
        EXPECT_LE(write.List("ScriptFiles").size(), 3u);
    }
    std::vector<std::string> made = write.List("ScriptFiles");
    // Fatal, because the next lines index the list and take a range from its second element.
    ASSERT_EQ(made.size(), 3u);
    // Only the prefix is compared, since the script does not choose the rest of the name. It sorts
    // before n3.txt and renamed.txt, so it comes first.
    EXPECT_EQ(made[0].rfind("lua_", 0), 0u);
    EXPECT_EQ(std::vector<std::string>(made.begin() + 1, made.end()),
              (std::vector<std::string>{"n3.txt", "renamed.txt"}));
}

// Lua's folder must be a folder of the write folder: a link there (to another folder of the write
// folder, or out of it) is not followed by anything that changes files.
TEST(ExternScriptMgrConfinement, AScriptFolderThatIsALinkIsRefused)
{
    // The same four calls run with both kinds of link. The link that stays inside must be refused
    // too, or Lua could change Config under the name of its own folder.
    for (const bool out : {false, true}) {
        SCOPED_TRACE(out ? "a link out" : "a link inside");
        Testing::TempGameDir outside;
        Testing::ScriptHost host;
        const Testing::TempGameDir& write = host.engine.user;
        // Bears the name the scripts ask for, so following the inside link would reach a real
        // file: the open would empty it and the remove would delete it.
        write.Write("Config/kept.txt", "kept");
        MakeLink(out ? outside.Path() : "Config", write.Full("ScriptFiles"));
        ASSERT_TRUE(host.Start("// nothing\n"));
        // Listed after Start, so files the start may add to Config are not taken for Lua's work.
        const std::vector<std::string> config = write.List("Config");
        // os.tmpname and io.tmpfile take no name, so their messages go straight from the function
        // to the folder. io.tmpfile is refused as well, although its file never shows a name
        // there.
        for (const auto& [text, logged] :
             {std::pair{L"io.open('ScriptFiles/kept.txt', 'w')", "io.open: 'ScriptFiles/kept.txt': ScriptFiles/"},
              std::pair{L"os.remove('ScriptFiles/kept.txt')", "os.remove: 'ScriptFiles/kept.txt': ScriptFiles/"},
              std::pair{L"os.tmpname()", "os.tmpname: ScriptFiles/"},
              std::pair{L"io.tmpfile()", "io.tmpfile: ScriptFiles/"}}) {
            SCOPED_TRACE(NHelper::ws2s(text));
            host.ClearLog();
            EXPECT_FALSE(ConfinedLua().Load(-1, text));
            EXPECT_EQ(host.LogCount(std::string(logged) + " in the write folder is not a folder Lua can use; refused"),
                      1)
                << host.Log();
            EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
        }
        // The names and the bytes are both compared: the open in 'w' mode would have kept the name
        // and lost the contents.
        EXPECT_EQ(write.List("Config"), config);
        EXPECT_EQ(write.Read("Config/kept.txt"), "kept");
        EXPECT_TRUE(outside.List().empty());
    }
}

// Another process (an account sharing the folder, a sync tool) exchanges ScriptFiles/ with a link to
// a folder outside, again and again, while Lua appends: each call opens the folder once and works
// from that handle, so no line lands outside.
TEST(ExternScriptMgrConfinement, AScriptFolderExchangedWithALinkMeanwhileKeepsEveryWriteInside)
{
    Testing::TempGameDir outside;
    Testing::ScriptHost host;
    const Testing::TempGameDir& write = host.engine.user;
    write.MakeDir("ScriptFiles");
    // The link starts out under the name swap. Each exchange trades the two names, so ScriptFiles
    // is the real folder at one moment and the link outside at the next.
    MakeLink(outside.Path(), write.Full("swap"));
    ASSERT_TRUE(host.Start("// nothing\n"));
    // A loaded machine may take long over the calls: the run's own bound is not what is tested.
    ConfinedLua().SetRunLimitsForTests(std::chrono::seconds(120), CExternScriptMgr::kDefaultMemoryBytes);
    // Both are shared by the two threads, hence atomic: the test sets done to stop the exchanges,
    // and the thread counts those that succeeded.
    std::atomic<bool> done{false};
    std::atomic<int> exchanges{0};
    std::thread exchanger([&] {
        const std::string a = write.Full("ScriptFiles");
        const std::string b = write.Full("swap");
        // Bounded, whatever the run does.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // RENAME_EXCHANGE swaps both names in one step, so there is no moment when ScriptFiles is
        // absent. A failed call is simply not counted and tried again.
        while (!done.load() && std::chrono::steady_clock::now() < end)
            if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
                ++exchanges;
    });
    // Calls that meet the link may be refused, so each one is wrapped in pcall and the run carries
    // on through all 3000 turns. Only successful appends are counted, and their number is logged
    // but not compared, as it depends on timing. Creating, removing and making temporary names are
    // all tried against the moving folder.
    const bool ran = ConfinedLua().Load(
        -1, L"written = 0 for i = 1, 3000 do local ok, f = pcall(io.open, 'ScriptFiles/log.txt', 'a') "
            L"if ok and f then f:write('line\\n') f:close() written = written + 1 end "
            L"pcall(os.remove, 'ScriptFiles/gone.txt') local ok2, t = pcall(os.tmpname) "
            L"if ok2 then pcall(os.remove, t) end end zeLog('appended ' .. written)");
    // Set before the join; otherwise the thread would go on until its own 20 seconds are over.
    done = true;
    exchanger.join();
    EXPECT_TRUE(ran) << host.Log();
    // If the system or file system did not support the exchange, nothing would have moved and the
    // empty folder outside would prove nothing.
    EXPECT_GT(exchanges.load(), 0);
    EXPECT_EQ(host.LogCount("appended "), 1) << host.Log();
    EXPECT_TRUE(outside.List().empty()) << outside.List().size() << " files outside";
}

// A file descriptor of the player's redirected to a file for the scope, holding what the player had
// written there first.
struct RedirectedOutput {
    // The members are initialised in this order, so the copy in saved is made while the descriptor
    // still points to the player's output.
    int fd;
    int saved;
    std::string path;
    RedirectedOutput(int which, const Testing::TempGameDir& folder, const char* name)
        : fd(which), saved(::dup(which)), path(folder.Full(name))
    {
        // Text the process has buffered so far belongs to the old output and would otherwise land
        // in the file.
        std::fflush(which == 1 ? stdout : stderr);
        // Opened without O_APPEND, so writes go to the current position. A script that could seek
        // to 0 would overwrite the first line, which is what Landed looks for.
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, which);
        ::close(file);
        // Written through the descriptor and not through stdio, so all 20 bytes are in the file
        // before any script runs.
        EXPECT_EQ(::write(which, "player's first line\n", 20), 20);
    }
    // The flush comes before the descriptor is switched back. The other way round, text still
    // buffered would go to the real output and be missing from the count.
    ~RedirectedOutput()
    {
        std::fflush(fd == 1 ? stdout : stderr);
        ::dup2(saved, fd);
        ::close(saved);
    }
};

// How often the character is in the file, and whether it starts as the player wrote it.
std::pair<size_t, bool> Landed(const std::string& path, char mark)
{
    // Read in binary and in full, so every byte counts as it was written.
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    return {static_cast<size_t>(std::count(text.begin(), text.end(), mark)), text.starts_with("player's first line\n")};
}

// The player's output may be a file that holds its log: Lua's standard streams cannot seek in it,
// and what they take counts toward Lua's write bound.
TEST(ExternScriptMgrConfinement, StandardOutputsCannotSeekAndAreBounded)
{
    Testing::TempGameDir folder;
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("// nothing\n"));
    struct DefaultBounds {
        ~DefaultBounds() { LuaFiles::Instance().SetBounds(LuaFiles::kDefaultMaxOpen, LuaFiles::kDefaultMaxBytes); }
    } defaults;
    // In the first row each of the four ways to write leaves one mark, which makes 4. In the
    // second, one turn offers 4 MiB against a bound of 3 shifted left by 20, which is 3145728
    // bytes: the writes to stdout, stderr and io.write fill it exactly, and print and the
    // remaining 199 turns are refused.
    const struct {
        const wchar_t* text;
        std::int64_t bound;
        size_t landed;  // the marks that reach the two files together
        const char* logged;  // nullptr: no error
    } rows[] = {
        {L"assert(io.stdout:seek('set', 0) == nil) assert(io.stderr:seek('set', 0) == nil) "
         L"assert(io.output():seek('set', 0) == nil) io.stdout:write('@') io.stderr:write('@') io.write('@') "
         L"print('@') assert(io.output() == io.stdout) assert(not io.stdout:close())",
         LuaFiles::kDefaultMaxBytes, 4, nullptr},
        {L"for i = 1, 200 do io.stdout:write(string.rep('@', 1 << 20)) io.stderr:write(string.rep('@', 1 << 20)) "
         L"io.write(string.rep('@', 1 << 20)) print(string.rep('@', 1 << 20)) end",
         std::int64_t{3} << 20, std::size_t{3} << 20,
         "lua: what Lua writes to files, the standard output and the standard error would pass 3145728 bytes; "
         "the write is refused"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.text));
        // The second row expects its full 3 MiB to land, which leaves no room for the bytes the
        // first row wrote: the count has to start anew for each row.
        LuaFiles::Instance().SetBounds(LuaFiles::kDefaultMaxOpen, row.bound);
        bool ran = false;
        {
            // The checks wait until this scope is over, because a failure message printed inside
            // it would go into the redirected files and not to the player's output.
            RedirectedOutput out(1, folder, "out.txt");
            RedirectedOutput error(2, folder, "err.txt");
            host.ClearLog();
            ran = ConfinedLua().Load(-1, row.text);
        }
        EXPECT_TRUE(ran) << host.Log();
        const auto [outMarks, outKept] = Landed(folder.Full("out.txt"), '@');
        const auto [errorMarks, errorKept] = Landed(folder.Full("err.txt"), '@');
        // The first line must still stand at the start of both files, whatever the seeks in the
        // first row tried.
        EXPECT_TRUE(outKept && errorKept);
        // Added together because the bound covers both outputs at once; how the marks divide
        // between the files is left open.
        EXPECT_EQ(outMarks + errorMarks, row.landed);
        if (row.logged) {
            EXPECT_EQ(host.LogCount(row.logged), 1) << host.Log();
        }
        // Hundreds of writes are refused in the second row, yet one error is logged, and the run
        // itself still returns true.
        EXPECT_EQ(host.LogCount("(error)"), row.logged ? 1 : 0) << host.Log();
    }
}

}  // namespace
}  // namespace zav
