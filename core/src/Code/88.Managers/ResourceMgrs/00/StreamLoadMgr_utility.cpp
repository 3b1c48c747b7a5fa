// The read, data and write directories of the stream loader.
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/89.Misc/TextEdit.h"
#include "Platform/Fs.h"
#include "Platform/Os.h"

namespace zav {

std::wstring GetBaseExecutableLocation()
{
    const std::string path = Os::ExecutablePath();
    if (path.empty())
        return L"./";
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return L"./";
    ZAV_LOG(L"base_executable_location filepath: {}", NHelper::s2ws(path));
    return NHelper::s2ws(path.substr(0, slash + 1));
}

namespace {

std::string FolderErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

// An environment variable that names an absolute path; empty otherwise (unset, empty, relative).
std::string AbsolutePathFromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

UserFolder GetUserPrefDirectory(const std::wstring& projectFolder)
{
    // The folder SDL_GetPrefPath names for the same environment, made here: SDL takes a relative
    // XDG_DATA_HOME or HOME as it stands (the working folder), has no home without HOME, and gives
    // no reason when a folder cannot be made. Relative paths are ignored, as the base-directory
    // rules say, and the account database stands in for a missing HOME.
    std::string dataHome = AbsolutePathFromEnv("XDG_DATA_HOME");
    if (dataHome.empty()) {
        std::string home = AbsolutePathFromEnv("HOME");
        if (home.empty())
            home = Os::AccountHome();
        if (home.empty() || home.front() != '/')
            return {std::wstring(), fmt::format(L"no per-user write folder: HOME is not set and the account "
                                                L"database gives no home for user id {}",
                                                static_cast<unsigned>(::getuid()))};
        dataHome = home + (home.back() == '/' ? "" : "/") + ".local/share";
    }
    if (dataHome.back() != '/')
        dataHome += '/';
    const std::string folder = dataHome + "Zavren/" + NHelper::ws2s(projectFolder) + "/";
    // Each missing folder is made for the user alone, as SDL makes them.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        const int error = errno;
        return {std::wstring(), fmt::format(L"no per-user write folder: '{}' cannot be made: {}", NHelper::s2ws(folder),
                                            NHelper::s2ws(FolderErrorText(error)))};
    }
    return {NHelper::s2ws(folder), std::wstring()};
}

bool IsPlainFolderName(std::wstring_view name)
{
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring_view::npos
           && name.find(L'\0') == std::wstring_view::npos;
}

std::wstring PlainFolderNameFrom(std::wstring_view text)
{
    std::wstring name(NHelper::trim(std::wstring(text)));
    for (wchar_t& c : name)
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7f)
            c = L'_';
    if (name == L"." || name == L"..")
        name.assign(name.size(), L'_');
    // A folder name holds at most 255 bytes; whole characters are dropped from the end.
    while (!name.empty() && NHelper::ws2s(name).size() > 255)
        name.pop_back();
    return name;
}

CStreamLoadMgr::WriteDirectorySettings CStreamLoadMgr::ReadWriteDirectorySettings()
{
    // The game's own settings file: at the top of the read directory, else under "Config/".
    WriteDirectorySettings settings;
    for (const wchar_t* name : {L"settings.xml", L"Config/settings.xml"}) {
        const std::string bytes = read_string(NFilepath(name), GetPath::read_dir);
        if (bytes.empty())
            continue;
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto))
            continue;
        const pugi::xml_node section = NHelperXML::childNamed(doc.document_element(), L"Settings");
        settings.writeDirectoryType = NHelperXML::attributeInt(section, L"writeDirectoryType");
        settings.sysProjectFolder = NHelperXML::attributeText(section, L"sysProjectFolder");
        settings.novelTitle = NHelperXML::attributeText(section, L"NovelTitle");
        break;
    }
    return settings;
}

const std::wstring& CStreamLoadMgr::GetReadDirectory()
{
    if (_read_directory.empty()) {
        _read_directory = GetBaseExecutableLocation();
        ZAV_LOG(L"GetReadDirectory: {}", _read_directory);
    }
    return _read_directory;
}

const std::wstring& CStreamLoadMgr::GetDataDirectory()
{
    if (_data_directory.empty()) {
        const std::wstring& readDirectory = GetReadDirectory();
        // The folder as it is spelt on disk, so the base itself needs no case-insensitive match.
        const std::string base = NHelper::ws2s(readDirectory);
        std::wstring name = L"Data";
        if (Fs::IsFolder(base, "data")) {
            const std::string real = Fs::Resolve(base, "data").value_or("Data");
            name = NHelper::s2ws(real.substr(real.find_last_of('/') + 1));
        }
        _data_directory = readDirectory + name + L"/";
    }
    return _data_directory;
}

const std::wstring& CStreamLoadMgr::GetWriteDirectory()
{
    if (!_write_directory.empty() || !_write_directory_problem.empty())
        return _write_directory;
    // The game folder is the read directory: the program's folder, unless a host named another.
    _write_directory = GetReadDirectory();
    if (CoreHelper::CoreVars().gameplaymode.load()) {
        const WriteDirectorySettings settings = ReadWriteDirectorySettings();
        const bool perUser = static_cast<uint8_t>(settings.writeDirectoryType) != 0;
        // Without a name of its own the per-user folder is named after the game's title.
        const std::wstring name = settings.sysProjectFolder.empty() && perUser
                                      ? PlainFolderNameFrom(settings.novelTitle)
                                      : settings.sysProjectFolder;
        // The name becomes a folder under the per-user folder: anything but one plain folder name
        // could put the player's files anywhere.
        if (IsPlainFolderName(name)) {
            const UserFolder folder = GetUserPrefDirectory(name);
            if (perUser) {
                // Never the working folder in its place: the player's files would land wherever
                // it was started from.
                _write_directory = folder.folder;
                _write_directory_problem = folder.problem;
            }
        } else if (perUser || !settings.sysProjectFolder.empty()) {
            CLogMgr::Log(CLogMgr::error,
                         fmt::format(L"setting sysProjectFolder=\"{}\" refused: it must be one folder name (no "
                                     L"separator, not \".\" or \"..\"). the game folder is the write directory",
                                     settings.sysProjectFolder));
        }
    }
    if (_write_directory_problem.empty())
        ZAV_LOG(L"GetWriteDirectory: {}", _write_directory);
    return _write_directory;
}

}  // namespace zav
