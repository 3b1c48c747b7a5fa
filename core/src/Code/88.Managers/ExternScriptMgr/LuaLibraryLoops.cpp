#include "Code/88.Managers/ExternScriptMgr/LuaLibraryLoops.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include <lua.hpp>

#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"

namespace zav {

namespace {

// Elements a loop visits between two looks at the run's clock; one visit may run a chain of
// metatables, so this stays well under a millisecond of work.
constexpr unsigned kElementsPerCheck = 1024;
// Bytes string.rep copies between two looks at the clock.
constexpr std::size_t kBytesPerCheck = std::size_t{1} << 20;
// An array slot of Lua 5.3 takes 16 bytes: a table within the memory bound holds no more slots than
// the bound over this.
constexpr std::size_t kBytesPerElement = 16;

// Counts a loop's turns and checks the run every kElementsPerCheck of them.
struct RunCheck {
    lua_State* L;
    unsigned turns = 0;

    void Turn()
    {
        if (++turns % kElementsPerCheck == 0)
            CExternScriptMgr::CheckRun(L);
    }
};

// A loop over the elements first to last (first <= last) is refused when no table within the memory
// bound could hold them.
void RefuseLongRange(lua_State* L, const char* function, lua_Integer first, lua_Integer last)
{
    const lua_Unsigned most = CExternScriptMgr::MemoryBound(L) / kBytesPerElement;
    if (static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(first) >= most)
        luaL_error(L, "%s: a range from %I to %I is more than Lua's memory holds; refused", function, first, last);
}

// a + b in two's complement, as Lua's own arithmetic wraps.
lua_Integer Wrapped(lua_Integer a, lua_Integer b)
{
    return static_cast<lua_Integer>(static_cast<lua_Unsigned>(a) + static_cast<lua_Unsigned>(b));
}

enum TableUse { kRead = 1, kWrite = 2, kLength = 4 };

// Whether the metatable on top of the stack has the field, without its metamethods.
bool HasField(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    const bool has = lua_rawget(L, -2) != LUA_TNIL;
    lua_pop(L, 1);
    return has;
}

// A table, or a value whose metatable has the metamethods the use needs, as the library accepts.
void CheckTable(lua_State* L, int arg, int use)
{
    if (lua_type(L, arg) == LUA_TTABLE)
        return;
    const int top = lua_gettop(L);
    const bool usable = lua_getmetatable(L, arg) != 0 && (!(use & kRead) || HasField(L, "__index"))
                        && (!(use & kWrite) || HasField(L, "__newindex")) && (!(use & kLength) || HasField(L, "__len"));
    lua_settop(L, top);
    if (!usable)
        luaL_checktype(L, arg, LUA_TTABLE);
}

// The length of the table at arg, its __len's when it has one.
lua_Integer Length(lua_State* L, int arg, int use)
{
    CheckTable(L, arg, use | kLength);
    return luaL_len(L, arg);
}

int StringRep(lua_State* L)
{
    std::size_t length = 0;
    std::size_t separatorLength = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const lua_Integer count = luaL_checkinteger(L, 2);
    const char* separator = luaL_optlstring(L, 3, "", &separatorLength);
    const std::size_t unit = length + separatorLength;
    // Nothing to copy: the result is at once, whatever the count.
    if (count <= 0 || unit == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (unit < length || unit > static_cast<std::size_t>(INT_MAX) / static_cast<lua_Unsigned>(count))
        return luaL_error(L, "resulting string too large");
    const std::size_t total = unit * static_cast<std::size_t>(count) - separatorLength;
    if (total > CExternScriptMgr::MemoryLeft(L))
        return luaL_error(L, "string.rep: a result of %I bytes is more than Lua's memory holds; refused",
                          static_cast<lua_Integer>(total));
    luaL_Buffer buffer;
    char* out = luaL_buffinitsize(L, &buffer, total);
    std::memcpy(out, text, length);
    if (count > 1) {
        std::memcpy(out + length, separator, separatorLength);
        // The copy doubles what is written; every piece but the last is whole units, so the text
        // and separators stay in step.
        std::size_t written = unit;
        const std::size_t piece = std::max(unit, kBytesPerCheck / unit * unit);
        while (written < total) {
            const std::size_t copied = std::min({written, total - written, piece});
            std::memcpy(out + written, out, copied);
            written += copied;
            CExternScriptMgr::CheckRun(L);
        }
    }
    luaL_pushresultsize(&buffer, total);
    return 1;
}

int TableInsert(lua_State* L)
{
    const lua_Integer end = Wrapped(Length(L, 1, kRead | kWrite), 1);
    lua_Integer position = end;
    switch (lua_gettop(L)) {
    case 2: break;
    case 3: {
        position = luaL_checkinteger(L, 2);
        luaL_argcheck(L, 1 <= position && position <= end, 2, "position out of bounds");
        if (position < end)
            RefuseLongRange(L, "table.insert", position, end);
        RunCheck check{L};
        for (lua_Integer i = end; i > position; --i) {
            check.Turn();
            lua_geti(L, 1, i - 1);
            lua_seti(L, 1, i);
        }
        break;
    }
    default: return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_seti(L, 1, position);
    return 0;
}

int TableRemove(lua_State* L)
{
    const lua_Integer size = Length(L, 1, kRead | kWrite);
    lua_Integer position = luaL_optinteger(L, 2, size);
    if (position != size)
        luaL_argcheck(L, 1 <= position && position <= Wrapped(size, 1), 1, "position out of bounds");
    if (position < size)
        RefuseLongRange(L, "table.remove", position, size);
    lua_geti(L, 1, position);
    RunCheck check{L};
    for (; position < size; ++position) {
        check.Turn();
        lua_geti(L, 1, position + 1);
        lua_seti(L, 1, position);
    }
    lua_pushnil(L);
    lua_seti(L, 1, position);
    return 1;
}

int TableMove(lua_State* L)
{
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    const lua_Integer to = luaL_checkinteger(L, 4);
    const int target = lua_isnoneornil(L, 5) ? 1 : 5;
    CheckTable(L, 1, kRead);
    CheckTable(L, target, kWrite);
    if (last >= first) {
        luaL_argcheck(L, first > 0 || last < LUA_MAXINTEGER + first, 3, "too many elements to move");
        const lua_Integer count = last - first + 1;
        luaL_argcheck(L, to <= LUA_MAXINTEGER - count + 1, 4, "destination wrap around");
        RefuseLongRange(L, "table.move", first, last);
        RunCheck check{L};
        // Upward where the ranges allow (better for the table's growth), else downward.
        if (to > last || to <= first || (target != 1 && !lua_compare(L, 1, target, LUA_OPEQ))) {
            for (lua_Integer i = 0; i < count; ++i) {
                check.Turn();
                lua_geti(L, 1, first + i);
                lua_seti(L, target, to + i);
            }
        } else {
            for (lua_Integer i = count - 1; i >= 0; --i) {
                check.Turn();
                lua_geti(L, 1, first + i);
                lua_seti(L, target, to + i);
            }
        }
    }
    lua_pushvalue(L, target);
    return 1;
}

void AddElement(lua_State* L, luaL_Buffer& buffer, lua_Integer i)
{
    lua_geti(L, 1, i);
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid value (%s) at index %I in table for 'concat'", luaL_typename(L, -1), i);
    luaL_addvalue(&buffer);
}

int TableConcat(lua_State* L)
{
    lua_Integer last = Length(L, 1, kRead);
    std::size_t separatorLength = 0;
    const char* separator = luaL_optlstring(L, 2, "", &separatorLength);
    lua_Integer i = luaL_optinteger(L, 3, 1);
    last = luaL_optinteger(L, 4, last);
    if (i <= last)
        RefuseLongRange(L, "table.concat", i, last);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    RunCheck check{L};
    for (; i < last; ++i) {
        check.Turn();
        AddElement(L, buffer, i);
        luaL_addlstring(&buffer, separator, separatorLength);
    }
    if (i == last)
        AddElement(L, buffer, i);
    luaL_pushresult(&buffer);
    return 1;
}

int TableUnpack(lua_State* L)
{
    lua_Integer i = luaL_optinteger(L, 2, 1);
    const lua_Integer last = lua_isnoneornil(L, 3) ? luaL_len(L, 1) : luaL_checkinteger(L, 3);
    if (i > last)
        return 0;
    // The results must fit Lua's stack, which is far smaller than the memory bound.
    lua_Unsigned count = static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(i);
    if (count >= static_cast<unsigned>(INT_MAX) || !lua_checkstack(L, static_cast<int>(++count)))
        return luaL_error(L, "too many results to unpack");
    RunCheck check{L};
    for (; i < last; ++i) {
        check.Turn();
        lua_geti(L, 1, i);
    }
    lua_geti(L, 1, last);
    return static_cast<int>(count);
}

void SetFunction(lua_State* L, const char* field, lua_CFunction function)
{
    lua_pushcfunction(L, function);
    lua_setfield(L, -2, field);
}

}  // namespace

void LuaLibraryLoops::ReplaceLoopingFunctions(lua_State* L)
{
    lua_getglobal(L, "string");
    SetFunction(L, "rep", StringRep);
    lua_pop(L, 1);
    lua_getglobal(L, "table");
    SetFunction(L, "insert", TableInsert);
    SetFunction(L, "remove", TableRemove);
    SetFunction(L, "move", TableMove);
    SetFunction(L, "concat", TableConcat);
    SetFunction(L, "unpack", TableUnpack);
    lua_pop(L, 1);
}

}  // namespace zav
