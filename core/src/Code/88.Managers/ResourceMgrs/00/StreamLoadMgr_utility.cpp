// The read, data and write directories of the stream loader.
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"

#include <SDL.h>
#include <fmt/format.h>
#include <fmt/xchar.h>
#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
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

std::wstring GetUserPrefDirectory(const std::wstring& projectFolder)
{
    // Needs no SDL_Init; SDL creates the folders when missing.
    char* pref = SDL_GetPrefPath("Zavren", NHelper::ws2s(projectFolder).c_str());
    if (!pref)
        return L"./";
    std::wstring folder = NHelper::s2ws(pref);
    SDL_free(pref);
    return folder;
}

bool IsPlainFolderName(std::wstring_view name)
{
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring_view::npos
           && name.find(L'\0') == std::wstring_view::npos;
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
    if (!_write_directory.empty())
        return _write_directory;
    // The game folder is the read directory: the program's folder, unless a host named another.
    if (CoreHelper::CoreVars().gameplaymode.load()) {
        const WriteDirectorySettings settings = ReadWriteDirectorySettings();
        const bool perUser = static_cast<uint8_t>(settings.writeDirectoryType) != 0;
        // The name becomes a folder under the per-user folder: anything but one plain folder name
        // could put the player's files anywhere.
        if (IsPlainFolderName(settings.sysProjectFolder)) {
            _write_directory = GetUserPrefDirectory(settings.sysProjectFolder);
        } else if (perUser || !settings.sysProjectFolder.empty()) {
            CLogMgr::Log(CLogMgr::error,
                         fmt::format(L"setting sysProjectFolder=\"{}\" refused: it must be one folder name (no "
                                     L"separator, not \".\" or \"..\"). the game folder is the write directory",
                                     settings.sysProjectFolder));
            _write_directory = GetReadDirectory();
        }
        if (!perUser)
            _write_directory = GetReadDirectory();
    } else {
        _write_directory = GetReadDirectory();
    }
    ZAV_LOG(L"GetWriteDirectory: {}", _write_directory);
    return _write_directory;
}

}  // namespace zav
