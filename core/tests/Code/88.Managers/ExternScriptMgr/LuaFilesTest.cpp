// The byte bound of Lua's files: growth past it is refused wherever a seek put the write, the
// offsets near the largest one included, and rewriting what a file holds costs nothing.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>
#include <sys/mman.h>

#include "Code/88.Managers/ExternScriptMgr/LuaFiles.h"
#include "Support/LogCapture.h"

namespace zav {
namespace {

TEST(LuaFiles, GrowthPastTheByteBoundIsRefusedWhereverTheWriteIs)
{
    const struct {
        const char* text;  // f is the file; a flush reaches the bound
        bool written;
    } rows[] = {
        {"f:seek('set', 0) return f:write(string.rep('a', 900)) and f:flush()", true},
        // Rewriting bytes the file holds does not grow it.
        {"f:seek('set', 0) return f:write(string.rep('b', 900)) and f:flush()", true},
        // The gap a seek leaves counts.
        {"f:seek('set', 2000) return f:write('c') and f:flush()", false},
        // Near the largest offset, where the end of the write is past what an offset can say.
        {"assert(f:seek('set', math.maxinteger - 5)) return f:write(string.rep('d', 100)) and f:flush()", false},
        {"f:seek('set', 900) return f:write(string.rep('e', 100)) and f:flush()", true},
        {"f:seek('end') return f:write('f') and f:flush()", false},
    };
    Testing::LogCapture log;
    LuaFiles& files = LuaFiles::Instance();
    struct DefaultBounds {
        ~DefaultBounds() { LuaFiles::Instance().SetBounds(LuaFiles::kDefaultMaxOpen, LuaFiles::kDefaultMaxBytes); }
    } defaults;
    files.SetBounds(4, 1000);
    const int openBefore = files.OpenCount();
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    // A file in memory: its offsets reach the largest one, as on tmpfs.
    const int fd = ::memfd_create("lua-files-test", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(files.Push(L, fd, "w+", false), 1);
    lua_setglobal(L, "f");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_EQ(luaL_dostring(L, row.text), LUA_OK) << lua_tostring(L, -1);
        EXPECT_EQ(lua_toboolean(L, -1) != 0, row.written);
        lua_settop(L, 0);
    }
    ASSERT_EQ(luaL_dostring(L, "return f:seek('end')"), LUA_OK);
    EXPECT_EQ(lua_tointeger(L, -1), 1000);
    lua_close(L);
    EXPECT_EQ(files.OpenCount(), openBefore);
    EXPECT_EQ(log.Count("what Lua writes to files, the standard output and the standard error would pass 1000 bytes; the write is refused"), 1)
        << log.Text();
}

}  // namespace
}  // namespace zav
