// string.rep and the table functions whose loops run in C, in place of the library's own: a range
// longer than a table within Lua's memory bound could hold, or a result larger than the memory left,
// is refused before the loop starts, and a long loop sees the run's deadline and a request to end
// the player as the count hook does. They behave as Lua 5.3's otherwise.
#pragma once

struct lua_State;

namespace zav {

class LuaLibraryLoops {
public:
    // string.rep, table.insert, table.remove, table.move, table.concat and table.unpack become the
    // bounded ones.
    static void ReplaceLoopingFunctions(lua_State* L);
};

}  // namespace zav
