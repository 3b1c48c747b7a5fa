// Lua's standard libraries as game scripts get them: file names reach only the game folder and the
// write folder (opened beneath them, so a link that leads out is refused), files are changed only in
// Lua's own folder of the write folder, only regular files open, there is no standard input,
// nothing starts a program or loads native code, no chunk is loaded precompiled, and no script code
// runs where the run-time bound cannot stop it (hooks, finalizers).
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/ExternScriptMgr/LuaFiles.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/SaveKey.h"
#include "Platform/Fs.h"

namespace zav {

// Named, so that these cannot meet another file's helpers in a unity build.
namespace LuaLibraries {
namespace {

// Reads look in the write folder first, then in the game folder; everything that changes a file
// (writes, removals, renames, temporary files) happens in Lua's own folder in the write folder, so
// nothing a script does reaches the player program, the game's data, settings, key or saves.
enum class Access { read, write };

// Lua's folder in the write folder, named by scripts as the first folder of a path.
constexpr std::string_view kScriptFolder = "ScriptFiles";

struct Folders {
    std::string game;
    std::string write;
};

std::optional<Folders> GameFolders()
{
    if (!CStreamLoadMgr::Exists())
        return std::nullopt;
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    return Folders{NHelper::ws2s(loader.GetReadDirectory()), NHelper::ws2s(loader.GetWriteDirectory())};
}

// The path below the game's folders that a script's file name gives, or why it is refused. Either
// slash separates; case is matched when the path is resolved.
struct CheckedName {
    std::string relative;
    const char* refusal = nullptr;
};

CheckedName CheckName(std::string_view given)
{
    if (given.find('\0') != std::string_view::npos)
        return {{}, "holds a NUL character"};
    std::string slashes(given);
    for (char& c : slashes)
        if (c == '\\')
            c = '/';
    if (!slashes.empty() && slashes.front() == '/')
        return {{}, "is an absolute path"};
    std::optional<std::string> relative = Fs::Contain(slashes);
    if (!relative)
        return {{}, "leaves the game's folders"};
    if (relative->empty())
        return {{}, "names no file"};
    return {std::move(*relative), nullptr};
}

// The part of a contained path below Lua's folder, or nothing when the path names no file in it.
// The folder's name is matched whatever its case, as every game path is.
std::optional<std::string> BelowScriptFolder(const std::string& relative)
{
    const size_t slash = relative.find('/');
    if (slash != kScriptFolder.size())
        return std::nullopt;
    for (size_t i = 0; i < slash; ++i)
        if (std::tolower(static_cast<unsigned char>(relative[i])) !=
            std::tolower(static_cast<unsigned char>(kScriptFolder[i])))
            return std::nullopt;
    return relative.substr(slash + 1);
}

// Calls the library's own function (upvalue 1) with the arguments on the stack.
int CallOriginal(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The contained name of the argument at the index; a refused name raises one error naming the
// function and the name.
std::string ContainedName(lua_State* L, int index, const char* function)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    const std::string given(text, length);
    const CheckedName checked = CheckName(given);
    if (checked.refusal)
        luaL_error(L, "%s: '%s' %s; refused", function, given.c_str(), checked.refusal);
    return checked.relative;
}

// The path below Lua's folder of the name at the index, for a function that changes files; a name
// anywhere else raises one error.
std::string ScriptFileName(lua_State* L, int index, const char* function)
{
    std::optional<std::string> below = BelowScriptFolder(ContainedName(L, index, function));
    if (!below)
        luaL_error(L, "%s: '%s' is not in %s/, the one folder Lua changes files in; refused", function,
                   lua_tostring(L, index), kScriptFolder.data());
    return std::move(*below);
}

Folders FoldersOrError(lua_State* L, int index, const char* function)
{
    std::optional<Folders> folders = GameFolders();
    if (!folders)
        luaL_error(L, "%s: '%s': no game folder; refused", function, lua_tostring(L, index));
    return std::move(*folders);
}

// "function: 'name'" for a message, or the function alone for a call that takes no name.
const char* Subject(lua_State* L, const char* function, const char* name)
{
    return name ? lua_pushfstring(L, "%s: '%s'", function, name) : lua_pushstring(L, function);
}

// Lua's folder for one call, opened once beneath the write folder and not through a link: every
// step of the call starts from this handle and never looks the name up again, so another process
// that swaps the folder for a link between two steps changes nothing.
struct ScriptFolder {
    int fd = -1;
    std::string name;

    ScriptFolder() = default;
    ScriptFolder(ScriptFolder&& other) noexcept : fd(std::exchange(other.fd, -1)), name(std::move(other.name)) {}
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;
    ScriptFolder& operator=(ScriptFolder&& other) noexcept
    {
        std::swap(fd, other.fd);
        std::swap(name, other.name);
        return *this;
    }
    ~ScriptFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fs::HeldFolder Held() const { return {fd, name}; }
};

// Lua's folder, made on first use. It must be a plain folder of the write folder: were it a link,
// its files would be somewhere else. name (or null) is the call's argument, for the message.
ScriptFolder ScriptFolderOrError(lua_State* L, const Folders& folders, const char* function, const char* name)
{
    ScriptFolder folder;
    if (Fs::MakeFolders(folders.write, kScriptFolder))
        folder.fd = Fs::Open(folders.write, kScriptFolder, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    struct stat info {};
    const bool plain = folder.fd >= 0 && ::fstat(folder.fd, &info) == 0 && S_ISDIR(info.st_mode);
    const std::optional<std::string> real = plain ? Fs::Resolve(folders.write, kScriptFolder) : std::nullopt;
    if (!real)
        luaL_error(L, "%s: %s/ in the write folder is not a folder Lua can use; refused", Subject(L, function, name),
                   kScriptFolder.data());
    folder.name = *real;
    return folder;
}

// How a folder is named when a link in it leads out.
const char* FolderName(const Folders& folders, const std::string& base)
{
    return base == folders.write && folders.write != folders.game ? "write folder" : "game folder";
}

constexpr const char* kScriptFolderName = "script folder";

// A name opened as a file Lua may use, or why not.
struct OpenedFile {
    int fd = -1;
    // With fd -1: errno says why, unless one of these does.
    bool outside = false;  // a link on the way leads out of the base
    bool special = false;  // a pipe, a device or a socket
    bool missing = false;  // nothing there
    bool linked = false;   // opened to write, but the file has other names (hard links) too
    bool secret = false;   // the player's save key
};

// base + relative opened beneath the base as a regular file (a folder fails with EISDIR). The type
// is checked on a handle that opens nothing, so a pipe or a device is refused before any open that
// could block or act on it; the open itself does not block either.
// A write never goes through a file with more than one link: its other name may be anywhere on
// the file system (an archive can ship one to the player's run.sh). So a file opened to write is
// truncated only once it is known to have one name.
template <typename Base>
OpenedFile OpenFile(const Base& base, const std::string& relative, int flags, mode_t mode = 0)
{
    OpenedFile opened;
    struct stat info {};
    const int probe = Fs::Open(base, relative, O_PATH);
    if (probe < 0) {
        const int error = errno;
        opened.outside = Fs::LastFailure() == Fs::Failure::outside;
        opened.missing = Fs::LastFailure() == Fs::Failure::missing;
        if (!opened.missing || (flags & O_CREAT) == 0) {
            errno = error;
            return opened;
        }
    } else {
        const bool known = ::fstat(probe, &info) == 0;
        const int error = errno;
        ::close(probe);
        if (!known) {
            errno = error;
            return opened;
        }
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return opened;
        }
        if (!S_ISREG(info.st_mode)) {
            opened.special = true;
            return opened;
        }
    }
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    const int fd = Fs::Open(base, relative, (flags & ~O_TRUNC) | O_NONBLOCK, mode);
    if (fd < 0) {
        opened.outside = Fs::LastFailure() == Fs::Failure::outside;
        opened.missing = Fs::LastFailure() == Fs::Failure::missing;
        return opened;
    }
    // What was checked may have been replaced since.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        opened.special = !S_ISDIR(info.st_mode);
        errno = EISDIR;
        return opened;
    }
    if (writes && info.st_nlink > 1) {
        ::close(fd);
        opened.linked = true;
        return opened;
    }
    if ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return opened;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.fd = fd;
    return opened;
}

// Whether the open file is the player's save key in the write folder, by whatever name or link it
// was reached (the game folder, when it is the write folder, holds the key too).
bool IsPlayersKey(const Folders& folders, int fd)
{
    const int key = Fs::Open(folders.write, NHelper::ws2s(SaveKey::kKeyFile), O_PATH);
    if (key < 0)
        return false;
    struct stat keyInfo {};
    struct stat info {};
    const bool same = ::fstat(key, &keyInfo) == 0 && ::fstat(fd, &info) == 0 && keyInfo.st_dev == info.st_dev &&
                      keyInfo.st_ino == info.st_ino;
    ::close(key);
    return same;
}

// Whether a contained name is the save key's, whatever its case.
bool NamesKey(const std::string& relative)
{
    const std::string key = NHelper::ws2s(SaveKey::kKeyFile);
    return relative.size() == key.size() &&
           std::equal(relative.begin(), relative.end(), key.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The contained name opened for reading: in the write folder, then in the game folder. *outside
// names the folder a link on the way leads out of. The player's save key is never opened for Lua.
OpenedFile OpenToRead(const Folders& folders, const std::string& relative, const char** outside)
{
    if (NamesKey(relative)) {
        OpenedFile refused;
        refused.secret = true;
        return refused;
    }
    OpenedFile opened = OpenFile(folders.write, relative, O_RDONLY);
    if (opened.fd < 0 && opened.missing && folders.game != folders.write) {
        opened = OpenFile(folders.game, relative, O_RDONLY);
        if (opened.outside)
            *outside = FolderName(folders, folders.game);
    } else if (opened.outside) {
        *outside = FolderName(folders, folders.write);
    }
    if (opened.fd >= 0 && IsPlayersKey(folders, opened.fd)) {
        ::close(opened.fd);
        opened.fd = -1;
        opened.secret = true;
    }
    return opened;
}

// Raises the one error of a name that leads out or names no regular file; returns otherwise.
void RefuseUnusable(lua_State* L, const OpenedFile& opened, const char* function, const char* name,
                    const char* outside)
{
    if (opened.outside)
        luaL_error(L, "%s: '%s' leads outside the %s; refused", function, name, outside);
    if (opened.special)
        luaL_error(L, "%s: '%s' is not a regular file; refused", function, name);
    if (opened.linked)
        luaL_error(L, "%s: '%s' has more than one link (a hard link); refused", function, name);
    if (opened.secret)
        luaL_error(L, "%s: '%s' is the player's save key; refused", function, name);
}

// The files in Lua's folder, counted up to the bound.
int FilesInScriptFolder(const ScriptFolder& scriptFolder, int bound)
{
    int files = 0;
    Fs::Walk(scriptFolder.Held(), "", [&](const Fs::Entry& entry) {
        if (entry.kind != Fs::EntryKind::folder)
            ++files;
        return files < bound;
    });
    return files;
}

// Raises one error when a new file in Lua's folder would pass the bound on the files it holds.
void RoomForNewFile(lua_State* L, const ScriptFolder& scriptFolder, const char* function, const char* name)
{
    const int bound = LuaFiles::Instance().MaxFiles();
    if (FilesInScriptFolder(scriptFolder, bound) >= bound)
        luaL_error(L, "%s: %s/ holds %d files, as many as Lua may make; refused", Subject(L, function, name),
                   kScriptFolder.data(), bound);
}

// The open(2) flags of a Lua file mode, or -1 for a mode Lua's io.open refuses too.
int ModeFlags(std::string_view mode)
{
    if (mode.empty() || mode.find_first_not_of("rwa+b") != std::string_view::npos)
        return -1;
    const bool plus = mode.size() > 1 && mode[1] == '+';
    const std::string_view rest = mode.substr(plus ? 2 : 1);
    if (rest.find_first_not_of('b') != std::string_view::npos)
        return -1;
    switch (mode[0]) {
    case 'r':
        return plus ? O_RDWR : O_RDONLY;
    case 'w':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

// Whether Lua may open another file; files no longer referenced are collected (and so closed) first.
bool RoomForAnother(lua_State* L)
{
    if (LuaFiles::Instance().CanOpen())
        return true;
    lua_gc(L, LUA_GCCOLLECT, 0);
    return LuaFiles::Instance().CanOpen();
}

// Opens the name at the index as a Lua file and pushes it (1), or pushes nil and a message as Lua's
// io functions do (2). A mode that writes opens only in Lua's folder. A name elsewhere, a link
// leading out, a file that is no regular file or a create past the bound raises one error naming
// the function and the name.
int PushOpened(lua_State* L, int index, const char* function, const char* mode)
{
    const std::string relative = ContainedName(L, index, function);
    const Folders folders = FoldersOrError(L, index, function);
    const int flags = ModeFlags(mode);
    if (flags < 0)
        return luaL_argerror(L, 2, "invalid mode");
    const std::string given = lua_tostring(L, index);
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    ScriptFolder scriptFolder;
    std::string below;
    if (writes) {
        below = ScriptFileName(L, index, function);
        scriptFolder = ScriptFolderOrError(L, folders, function, given.c_str());
    }
    LuaFiles& files = LuaFiles::Instance();
    if (!RoomForAnother(L)) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: '%s': more than %d files open from Lua; refused", function, given.c_str(),
                        files.MaxOpen());
        lua_pushinteger(L, EMFILE);
        return 3;
    }
    const char* outside = kScriptFolderName;
    OpenedFile opened;
    if (writes) {
        if ((flags & O_CREAT) != 0 && !Fs::Exists(scriptFolder.Held(), below))
            RoomForNewFile(L, scriptFolder, function, given.c_str());
        opened = OpenFile(scriptFolder.Held(), below, flags, 0666);
    } else {
        opened = OpenToRead(folders, relative, &outside);
    }
    RefuseUnusable(L, opened, function, given.c_str(), outside);
    if (opened.fd < 0)
        return luaL_fileresult(L, 0, given.c_str());
    return files.Push(L, opened.fd, mode, false);
}

// The whole file of a contained name, read beneath its folder; nothing with errno set when it
// cannot be read. A link leading out, a file that is no regular file or one larger than Lua's memory
// bound (judged before it is read) raises one error.
std::optional<std::string> ReadContained(lua_State* L, int index, const char* function)
{
    const std::string relative = ContainedName(L, index, function);
    const Folders folders = FoldersOrError(L, index, function);
    const char* outside = nullptr;
    const OpenedFile opened = OpenToRead(folders, relative, &outside);
    RefuseUnusable(L, opened, function, lua_tostring(L, index), outside);
    const int fd = opened.fd;
    if (fd < 0)
        return std::nullopt;
    const std::size_t bound = CExternScriptMgr::MemoryBound(L);
    std::optional<std::string> bytes = Fs::ReadOpened(fd, bound);
    const int error = errno;
    ::close(fd);
    if (!bytes && Fs::LastFailure() == Fs::Failure::too_large)
        luaL_error(L, "%s: '%s' holds %s bytes, past Lua's memory bound of %s MiB; refused", function,
                   lua_tostring(L, index), std::to_string(Fs::LastFileSize()).c_str(),
                   std::to_string(bound >> 20).c_str());
    if (!bytes) {
        errno = Fs::LastError() != 0 ? Fs::LastError() : error;
        return std::nullopt;
    }
    return bytes;
}

// Loads the file of the name at the index as a text chunk, as luaL_loadfilex would (a first line
// starting with '#' is skipped). LUA_OK with the chunk pushed, or an error status with the message.
int LoadContained(lua_State* L, int index, const char* function)
{
    const std::string given = luaL_checkstring(L, index);
    std::optional<std::string> bytes = ReadContained(L, index, function);
    if (!bytes) {
        lua_pushfstring(L, "cannot open %s: %s", given.c_str(), std::strerror(errno));
        return LUA_ERRFILE;
    }
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::string chunk;
    if (text.starts_with('#')) {
        // The newline stays, so line numbers still count from the file's first line.
        const size_t newline = text.find('\n');
        chunk = newline == std::string_view::npos ? std::string() : std::string(text.substr(newline));
        text = chunk;
    }
    const std::string name = "@" + given;
    return luaL_loadbufferx(L, text.data(), text.size(), name.c_str(), "t");
}

int IoOpen(lua_State* L)
{
    const char* mode = luaL_optstring(L, 2, "r");
    return PushOpened(L, 1, "io.open", mode);
}

// The iterator io.lines gives for a file it opened: reads with the formats (upvalues 3...) and closes
// the file (upvalue 1) at its end, as Lua's own does.
int LinesNext(lua_State* L)
{
    const int count = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
    lua_getfield(L, lua_upvalueindex(1), "read");
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 0; i < count; ++i)
        lua_pushvalue(L, lua_upvalueindex(3 + i));
    const int base = lua_gettop(L) - count - 2;
    lua_call(L, count + 1, LUA_MULTRET);
    const int results = lua_gettop(L) - base;
    if (results > 0 && !lua_isnil(L, base + 1))
        return results;
    if (results > 1 && lua_type(L, base + 2) == LUA_TSTRING)
        return luaL_error(L, "%s", lua_tostring(L, base + 2));
    lua_getfield(L, lua_upvalueindex(1), "close");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 1, 0);
    return 0;
}

// io.lines without a name reads the default input file, as Lua's own does: never the standard
// input, which scripts do not have.
int IoLines(lua_State* L)
{
    if (lua_isnoneornil(L, 1))
        return CallOriginal(L);
    const int formats = lua_gettop(L) - 1;
    luaL_argcheck(L, formats <= 250, 252, "too many arguments");
    if (PushOpened(L, 1, "io.lines", "r") != 1)
        return luaL_error(L, "%s", lua_tostring(L, -2));
    lua_replace(L, 1);
    lua_pushinteger(L, formats);
    lua_insert(L, 2);
    lua_pushcclosure(L, LinesNext, formats + 2);
    return 1;
}

// io.input and io.output open a file only for a name; a file handle or nothing passes through.
template <Access FileAccess>
int IoSelect(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER)
        return CallOriginal(L);
    const char* function = FileAccess == Access::read ? "io.input" : "io.output";
    if (PushOpened(L, 1, function, FileAccess == Access::read ? "r" : "w") != 1)
        return luaL_error(L, "%s", lua_tostring(L, -2));
    lua_replace(L, 1);
    lua_settop(L, 1);
    return CallOriginal(L);
}

// An unnamed file in Lua's folder: gone when it is closed or the player ends, and its bytes count
// toward Lua's bound.
int IoTmpfile(lua_State* L)
{
    const std::optional<Folders> folders = GameFolders();
    if (!folders)
        return luaL_error(L, "io.tmpfile: no game folder");
    const ScriptFolder scriptFolder = ScriptFolderOrError(L, *folders, "io.tmpfile", nullptr);
    LuaFiles& files = LuaFiles::Instance();
    if (!RoomForAnother(L)) {
        lua_pushnil(L);
        lua_pushfstring(L, "io.tmpfile: more than %d files open from Lua; refused", files.MaxOpen());
        lua_pushinteger(L, EMFILE);
        return 3;
    }
    const int fd = Fs::Open(scriptFolder.Held(), "", O_TMPFILE | O_RDWR, 0600);
    if (fd < 0)
        return luaL_fileresult(L, 0, "io.tmpfile");
    return files.Push(L, fd, "w+", true);
}

// The result Lua's os functions give: true, or nil and a message naming the file; a link that leads
// out of Lua's folder is one error.
int FileResult(lua_State* L, bool done, bool outside, const char* function, int nameIndex)
{
    if (outside)
        return luaL_error(L, "%s: '%s' leads outside the %s; refused", function, lua_tostring(L, nameIndex),
                          kScriptFolderName);
    return luaL_fileresult(L, done, lua_tostring(L, nameIndex));
}

int OsRemove(lua_State* L)
{
    const std::string below = ScriptFileName(L, 1, "os.remove");
    const Folders folders = FoldersOrError(L, 1, "os.remove");
    const ScriptFolder scriptFolder = ScriptFolderOrError(L, folders, "os.remove", lua_tostring(L, 1));
    const bool done = Fs::Remove(scriptFolder.Held(), below);
    return FileResult(L, done, !done && Fs::LastFailure() == Fs::Failure::outside, "os.remove", 1);
}

int OsRename(lua_State* L)
{
    const std::string from = ScriptFileName(L, 1, "os.rename");
    const std::string to = ScriptFileName(L, 2, "os.rename");
    const Folders folders = FoldersOrError(L, 1, "os.rename");
    const ScriptFolder scriptFolder = ScriptFolderOrError(L, folders, "os.rename", lua_tostring(L, 1));
    const bool done = Fs::Rename(scriptFolder.Held(), from, to);
    const bool outside = !done && Fs::LastFailure() == Fs::Failure::outside;
    int nameIndex = 1;
    if (outside) {
        // Which of the two names leads out.
        Fs::Exists(scriptFolder.Held(), from);
        nameIndex = Fs::LastFailure() == Fs::Failure::outside ? 1 : 2;
    }
    return FileResult(L, done, outside, "os.rename", nameIndex);
}

// A new empty file in Lua's folder; its name is as the other functions take it ("ScriptFiles/lua_…").
int OsTmpname(lua_State* L)
{
    const std::optional<Folders> folders = GameFolders();
    if (!folders)
        return luaL_error(L, "os.tmpname: no game folder");
    const ScriptFolder scriptFolder = ScriptFolderOrError(L, *folders, "os.tmpname", nullptr);
    RoomForNewFile(L, scriptFolder, "os.tmpname", nullptr);
    // As mkstemp, but made beneath the folder's handle.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string file = "lua_";
        for (int i = 0; i < 6; ++i)
            file += kLetters[letter(random)];
        const int fd = Fs::Open(scriptFolder.Held(), file, O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd >= 0) {
            ::close(fd);
            const std::string name = std::string(kScriptFolder) + "/" + file;
            lua_pushlstring(L, name.data(), name.size());
            return 1;
        }
        if (Fs::LastError() != EEXIST)
            break;
    }
    return luaL_error(L, "os.tmpname: unable to generate a unique filename");
}

// What a program may do, a game script may not: starting programs, loading native code.
int Unavailable(lua_State* L)
{
    return luaL_error(L, "%s is not available to game scripts", lua_tostring(L, lua_upvalueindex(1)));
}

// A finalizer runs outside the run-time bound (Lua calls no hook in it), so script tables get none.
// Only a __gc present when the metatable is set marks a table for finalizing.
int SetMetatable(lua_State* L)
{
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const bool finalizer = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (finalizer)
            return luaL_error(L, "setmetatable: a __gc field is not allowed");
    }
    return CallOriginal(L);
}

// load, loadfile and dofile of the base library, text only, file names in the game's folders.
int LoadTextOnly(lua_State* L)
{
    lua_settop(L, std::max(lua_gettop(L), 3));
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    return CallOriginal(L);
}

int LoadfileTextOnly(lua_State* L)
{
    lua_settop(L, std::max(lua_gettop(L), 2));
    lua_pushliteral(L, "t");
    lua_replace(L, 2);
    if (lua_isnil(L, 1)) {
        lua_pushnil(L);
        lua_pushliteral(L, "loadfile: no standard input for game scripts");
        return 2;
    }
    const bool env = !lua_isnone(L, 3);
    if (LoadContained(L, 1, "loadfile") != LUA_OK) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env) {
        lua_pushvalue(L, 3);
        if (!lua_setupvalue(L, -2, 1))
            lua_pop(L, 1);
    }
    return 1;
}

int DofileTextOnly(lua_State* L)
{
    const char* name = luaL_optstring(L, 1, nullptr);
    if (!name)
        return luaL_error(L, "dofile: no standard input for game scripts");
    lua_settop(L, 1);
    const int status = LoadContained(L, 1, "dofile");
    if (status != LUA_OK)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// Whether the contained name is a file Lua can read; *outside names the folder a link leads out of.
bool IsReadableFile(const Folders& folders, const std::string& relative, const char** outside)
{
    const OpenedFile opened = OpenToRead(folders, relative, outside);
    if (opened.fd < 0)
        return false;
    ::close(opened.fd);
    return true;
}

// The first template of path (separated by ';') that names a file in the game's folders once each
// '?' is the name with sep replaced by rep. Pushes the found name, as the script may open it,
// or the list of names tried.
bool SearchPath(lua_State* L, const char* name, const char* path, const char* sep, const char* rep)
{
    std::string module(name);
    if (*sep != '\0') {
        const std::string_view from(sep);
        const std::string_view to(rep);
        for (size_t at = module.find(from); at != std::string::npos; at = module.find(from, at + to.size()))
            module.replace(at, from.size(), to);
    }
    const std::optional<Folders> folders = GameFolders();
    std::string tried;
    std::string_view templates(path);
    while (!templates.empty()) {
        const size_t end = templates.find(';');
        std::string candidate(templates.substr(0, end));
        templates = end == std::string_view::npos ? std::string_view() : templates.substr(end + 1);
        if (candidate.empty())
            continue;
        for (size_t at = candidate.find('?'); at != std::string::npos; at = candidate.find('?', at + module.size()))
            candidate.replace(at, 1, module);
        const CheckedName checked = CheckName(candidate);
        const char* outside = nullptr;
        if (!checked.refusal && folders && IsReadableFile(*folders, checked.relative, &outside)) {
            lua_pushlstring(L, candidate.data(), candidate.size());
            return true;
        }
        tried += "\n\tno file '" + candidate + "'" +
                 (checked.refusal ? " (outside the game)"
                  : outside       ? std::string(" (leads outside the ") + outside + ")"
                                  : std::string());
    }
    lua_pushlstring(L, tried.data(), tried.size());
    return false;
}

int PackageSearchpath(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const char* path = luaL_checkstring(L, 2);
    const char* sep = luaL_optstring(L, 3, ".");
    const char* rep = luaL_optstring(L, 4, "/");
    if (SearchPath(L, name, path, sep, rep))
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// require's searcher for Lua files along package.path (the package table is upvalue 1), loading
// text only: a precompiled module is refused like any other precompiled chunk.
int SearchLuaModule(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    const char* path = lua_tostring(L, -1);
    if (!path)
        return luaL_error(L, "'package.path' must be a string");
    if (!SearchPath(L, name, path, ".", "/"))
        return 1;
    const std::string found = lua_tostring(L, -1);
    if (LoadContained(L, lua_gettop(L), "require") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, found.c_str(),
                          lua_tostring(L, -1));
    lua_pushlstring(L, found.data(), found.size());
    return 2;
}

// table[field] becomes the function, with the table's old value as its upvalue 1. The table is on
// top of the stack.
void Wrap(lua_State* L, const char* field, lua_CFunction function)
{
    lua_getfield(L, -1, field);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, field);
}

void MakeUnavailable(lua_State* L, const char* field, const char* shownName)
{
    lua_pushstring(L, shownName);
    lua_pushcclosure(L, Unavailable, 1);
    lua_setfield(L, -2, field);
}

// print as Lua's own, written to the bounded standard output below.
int Print(lua_State* L)
{
    FILE* out = LuaFiles::Instance().StandardStream(1);
    const int count = lua_gettop(L);
    std::string line;
    for (int i = 1; i <= count; ++i) {
        size_t length = 0;
        const char* text = luaL_tolstring(L, i, &length);
        if (i > 1)
            line += '\t';
        line.append(text, length);
        lua_pop(L, 1);
    }
    line += '\n';
    if (out)
        std::fwrite(line.data(), 1, line.size(), out);
    return 0;
}

void ConfineBase(lua_State* L)
{
    lua_pushglobaltable(L);
    Wrap(L, "load", LoadTextOnly);
    Wrap(L, "loadfile", LoadfileTextOnly);
    lua_pushcfunction(L, DofileTextOnly);
    lua_setfield(L, -2, "dofile");
    Wrap(L, "setmetatable", SetMetatable);
    lua_pushcfunction(L, Print);
    lua_setfield(L, -2, "print");
    lua_pop(L, 1);
}

// What scripts have for the standard input: a file always at its end, so a read gives nil at once
// instead of waiting on the player's terminal. One stream for the whole process, never closed.
FILE* NoInput()
{
    static FILE* const stream = [] {
        const cookie_io_functions_t functions{[](void*, char*, size_t) -> ssize_t { return 0; }, nullptr, nullptr,
                                              nullptr};
        return ::fopencookie(nullptr, "r", functions);
    }();
    return stream;
}

// As for Lua's own standard files, a close leaves the file open.
int KeepOpen(lua_State* L)
{
    auto* file = static_cast<luaL_Stream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    file->closef = &KeepOpen;
    lua_pushnil(L);
    lua_pushliteral(L, "cannot close standard file");
    return 2;
}

// io.stdin and the default input become that file. The io table is on top of the stack.
void ReplaceStandardInput(lua_State* L)
{
    auto* file = static_cast<luaL_Stream*>(lua_newuserdata(L, sizeof(luaL_Stream)));
    file->f = nullptr;
    file->closef = nullptr;
    luaL_setmetatable(L, LUA_FILEHANDLE);
    file->f = NoInput();
    if (!file->f)
        luaL_error(L, "no memory for the standard input");
    file->closef = &KeepOpen;
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "stdin");
    lua_getfield(L, -2, "input");
    lua_insert(L, -2);
    lua_call(L, 1, 0);
}

// io.stdout and io.stderr (the default output too) become streams that cannot seek and whose bytes
// count toward Lua's write bound: the player's output may be a file that holds its log. The io table
// is on top of the stack.
void ReplaceStandardOutputs(lua_State* L)
{
    for (const auto& [fd, field] : {std::pair{2, "stderr"}, std::pair{1, "stdout"}}) {
        auto* file = static_cast<luaL_Stream*>(lua_newuserdata(L, sizeof(luaL_Stream)));
        file->f = nullptr;
        file->closef = nullptr;
        luaL_setmetatable(L, LUA_FILEHANDLE);
        file->f = LuaFiles::Instance().StandardStream(fd);
        if (!file->f)
            luaL_error(L, "no memory for the standard %s", field);
        file->closef = &KeepOpen;
        lua_setfield(L, -2, field);
    }
    lua_getfield(L, -1, "output");
    lua_getfield(L, -2, "stdout");
    lua_call(L, 1, 0);
}

void ConfineIo(lua_State* L)
{
    lua_getglobal(L, "io");
    ReplaceStandardInput(L);
    ReplaceStandardOutputs(L);
    Wrap(L, "open", IoOpen);
    Wrap(L, "lines", IoLines);
    Wrap(L, "input", IoSelect<Access::read>);
    Wrap(L, "output", IoSelect<Access::write>);
    lua_pushcfunction(L, IoTmpfile);
    lua_setfield(L, -2, "tmpfile");
    MakeUnavailable(L, "popen", "io.popen");
    lua_pop(L, 1);
    // A file's metatable holds its __gc: hidden, so no script function can be put in its place.
    luaL_getmetatable(L, LUA_FILEHANDLE);
    lua_pushliteral(L, "FILE*");
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}

void ConfineOs(lua_State* L)
{
    lua_getglobal(L, "os");
    Wrap(L, "remove", OsRemove);
    Wrap(L, "rename", OsRename);
    lua_pushcfunction(L, OsTmpname);
    lua_setfield(L, -2, "tmpname");
    MakeUnavailable(L, "execute", "os.execute");
    lua_pop(L, 1);
}

void ConfinePackage(lua_State* L)
{
    lua_getglobal(L, "package");
    MakeUnavailable(L, "loadlib", "package.loadlib");
    lua_pushcfunction(L, PackageSearchpath);
    lua_setfield(L, -2, "searchpath");
    // Module names are found in the game's folders, whatever the environment says.
    lua_pushliteral(L, "./?.lua;./?/init.lua");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    // The searchers: preloaded modules, then Lua files; the native-module searchers are gone.
    lua_getfield(L, -1, "searchers");
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, SearchLuaModule, 1);
    lua_rawseti(L, -2, 2);
    lua_pushnil(L);
    lua_rawseti(L, -2, 4);
    lua_pushnil(L);
    lua_rawseti(L, -2, 3);
    lua_pop(L, 2);
}

// Hooks, registry, locals and upvalues would let a script switch off the run-time bound or reach
// the functions replaced above. The table is emptied in place, so require('debug') gives it too.
void ConfineDebug(lua_State* L)
{
    lua_getglobal(L, "debug");
    for (;;) {
        lua_pushnil(L);
        bool removed = false;
        while (lua_next(L, -2) != 0) {
            lua_pop(L, 1);
            if (lua_type(L, -1) == LUA_TSTRING && std::string_view(lua_tostring(L, -1)) == "traceback")
                continue;
            lua_pushnil(L);
            lua_rawset(L, -3);
            removed = true;
            break;
        }
        if (!removed)
            break;
    }
    lua_pop(L, 1);
}

}  // namespace
}  // namespace LuaLibraries

void CExternScriptMgr::ConfineLibraries(lua_State* L)
{
    using namespace LuaLibraries;
    ConfineBase(L);
    ConfineIo(L);
    ConfineOs(L);
    ConfinePackage(L);
    ConfineDebug(L);
}

}  // namespace zav
