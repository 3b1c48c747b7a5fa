// The files a game's Lua has open and the bytes it has written to them and to the player's standard
// output and error: at most so many open at once, so many in its folder and no write past a byte
// bound, so a script starves the engine of neither descriptors nor disk. Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <sys/types.h>

struct lua_State;

namespace zav {

class LuaFiles {
public:
    static constexpr int kDefaultMaxOpen = 64;
    static constexpr std::int64_t kDefaultMaxBytes = std::int64_t{64} * 1024 * 1024;
    static constexpr int kDefaultMaxFiles = 1000;

    static LuaFiles& Instance();

    // Tests use small bounds; the bytes count from zero again.
    void SetBounds(int maxOpen, std::int64_t maxBytes, int maxFiles = kDefaultMaxFiles);
    int MaxOpen() const { return _maxOpen; }
    // The files Lua's folder may hold; a create past it is refused.
    int MaxFiles() const { return _maxFiles; }
    bool CanOpen() const { return _open < _maxOpen; }
    int OpenCount() const { return _open; }

    // Pushes the descriptor as a Lua file for the fopen-style mode and owns it from here on. A
    // temporary file's bytes are given back when it is closed. 1, or nil and a message (2).
    int Push(lua_State* L, int fd, const char* mode, bool temporary);

    // The player's standard output (1) or error (2) as Lua writes to it: a stream that cannot seek
    // (the player's log may be the file behind it) and whose bytes count toward the bound.
    // Unbuffered, one for each for the whole process, never closed.
    FILE* StandardStream(int fd);

private:
    struct Stream;
    // The stream's cookie functions.
    static ssize_t Read(void* cookie, char* buffer, std::size_t size);
    static ssize_t Write(void* cookie, const char* buffer, std::size_t size);
    static int Seek(void* cookie, off64_t* offset, int whence);
    static int Close(void* cookie);
    static int CloseFromLua(lua_State* L);
    static ssize_t WriteStandard(void* cookie, const char* buffer, std::size_t size);
    // Whether so many more bytes stay within the bound; the first refusal is logged.
    bool WithinBound(std::uint64_t growth);

    int _maxOpen = kDefaultMaxOpen;
    std::int64_t _maxBytes = kDefaultMaxBytes;
    int _maxFiles = kDefaultMaxFiles;
    std::int64_t _bytes = 0;
    int _open = 0;
    bool _boundReported = false;
};

}  // namespace zav
