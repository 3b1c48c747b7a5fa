#include "Code/88.Managers/ExternScriptMgr/LuaFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"

namespace zav {

// A descriptor behind a stdio stream that counts how far Lua has grown the file.
struct LuaFiles::Stream {
    LuaFiles* owner;
    int fd;
    bool append;
    bool temporary;
    off_t high;  // the largest size the file has had while open; growth past it is charged
};

LuaFiles& LuaFiles::Instance()
{
    static LuaFiles files;
    return files;
}

void LuaFiles::SetBounds(int maxOpen, std::int64_t maxBytes, int maxFiles)
{
    _maxOpen = maxOpen;
    _maxBytes = maxBytes;
    _maxFiles = maxFiles;
    _bytes = 0;
    _boundReported = false;
}

ssize_t LuaFiles::Read(void* cookie, char* buffer, std::size_t size)
{
    const Stream& stream = *static_cast<Stream*>(cookie);
    for (;;) {
        const ssize_t got = ::read(stream.fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

ssize_t LuaFiles::Write(void* cookie, const char* buffer, std::size_t size)
{
    Stream& stream = *static_cast<Stream*>(cookie);
    LuaFiles& owner = *stream.owner;
    off_t at = ::lseek(stream.fd, 0, SEEK_CUR);
    if (stream.append) {
        struct stat info {};
        at = ::fstat(stream.fd, &info) == 0 ? info.st_size : at;
    }
    if (at < 0)
        return 0;
    // The growth past the high mark must fit in what is left; an offset a seek put near the largest
    // one would overflow at + size, so the sums are never formed.
    const std::uint64_t left = static_cast<std::uint64_t>(std::max<std::int64_t>(owner._maxBytes - owner._bytes, 0));
    const std::uint64_t below = at < stream.high ? static_cast<std::uint64_t>(stream.high - at) : 0;
    const std::uint64_t gap = at > stream.high ? static_cast<std::uint64_t>(at - stream.high) : 0;
    const bool fits = size <= below || (gap <= left && size - below <= left - gap);
    if (!fits) {
        owner.WithinBound(std::numeric_limits<std::uint64_t>::max());
        errno = EFBIG;
        return 0;  // a cookie write reports failure as nothing written
    }
    ssize_t written = -1;
    do
        written = ::write(stream.fd, buffer, size);
    while (written < 0 && errno == EINTR);
    if (written <= 0)
        return 0;
    const off_t reached = at + written;
    if (reached > stream.high) {
        owner._bytes += reached - stream.high;
        stream.high = reached;
    }
    return written;
}

bool LuaFiles::WithinBound(std::uint64_t growth)
{
    const std::uint64_t left = static_cast<std::uint64_t>(std::max<std::int64_t>(_maxBytes - _bytes, 0));
    if (growth <= left)
        return true;
    if (!_boundReported)
        ZAV_LOG_ERROR(L"lua: what Lua writes to files, the standard output and the standard error would pass {} "
                      L"bytes; the write is refused",
                      _maxBytes);
    _boundReported = true;
    return false;
}

ssize_t LuaFiles::WriteStandard(void* cookie, const char* buffer, std::size_t size)
{
    LuaFiles& owner = Instance();
    if (!owner.WithinBound(size)) {
        errno = EFBIG;
        return 0;
    }
    // Through the C stream the log writes to as well, so the two keep their order.
    FILE* target = static_cast<FILE*>(cookie);
    const std::size_t written = std::fwrite(buffer, 1, size, target);
    std::fflush(target);
    owner._bytes += static_cast<std::int64_t>(written);
    return static_cast<ssize_t>(written);
}

FILE* LuaFiles::StandardStream(int fd)
{
    const auto make = [](FILE* target) {
        // No seek function: a seek fails and leaves the player's file as it is.
        const cookie_io_functions_t functions{nullptr, &WriteStandard, nullptr, nullptr};
        FILE* stream = ::fopencookie(target, "w", functions);
        if (stream)
            std::setvbuf(stream, nullptr, _IONBF, 0);
        return stream;
    };
    static FILE* const output = make(stdout);
    static FILE* const error = make(stderr);
    FILE* stream = fd == 2 ? error : output;
    if (stream)
        std::clearerr(stream);
    return stream;
}

int LuaFiles::Seek(void* cookie, off64_t* offset, int whence)
{
    const Stream& stream = *static_cast<Stream*>(cookie);
    const off_t at = ::lseek(stream.fd, *offset, whence);
    if (at < 0)
        return -1;
    *offset = at;
    return 0;
}

int LuaFiles::Close(void* cookie)
{
    Stream* stream = static_cast<Stream*>(cookie);
    LuaFiles& owner = *stream->owner;
    const int result = ::close(stream->fd);
    --owner._open;
    // An unnamed file's bytes are gone with its last descriptor.
    if (stream->temporary)
        owner._bytes -= stream->high;
    delete stream;
    return result;
}

int LuaFiles::CloseFromLua(lua_State* L)
{
    auto* file = static_cast<luaL_Stream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    const int result = std::fclose(file->f);
    return luaL_fileresult(L, result == 0, nullptr);
}

int LuaFiles::Push(lua_State* L, int fd, const char* mode, bool temporary)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return luaL_fileresult(L, 0, nullptr);
    }
    // Made closed first, so an allocation error leaves no half-made file for the collector.
    luaL_Stream* file = nullptr;
    try {
        file = static_cast<luaL_Stream*>(lua_newuserdata(L, sizeof(luaL_Stream)));
    } catch (...) {
        ::close(fd);
        throw;
    }
    file->f = nullptr;
    file->closef = nullptr;
    luaL_setmetatable(L, LUA_FILEHANDLE);

    auto* stream = new Stream{this, fd, (::fcntl(fd, F_GETFL) & O_APPEND) != 0, temporary, info.st_size};
    const cookie_io_functions_t functions{&Read, &Write, &Seek, &Close};
    file->f = ::fopencookie(stream, mode, functions);
    if (!file->f) {
        const int error = errno;
        ::close(fd);
        delete stream;
        lua_pop(L, 1);
        errno = error;
        return luaL_fileresult(L, 0, nullptr);
    }
    ++_open;
    file->closef = &CloseFromLua;
    return 1;
}

}  // namespace zav
