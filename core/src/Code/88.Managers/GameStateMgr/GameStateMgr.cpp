#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Platform/Fs.h"

namespace zav {

pugi::xml_document& CGameStateMgr::getGlobalData()
{
    if (!_global_doc) {
        _global_doc = std::make_shared<pugi::xml_document>();
        LoadGlobalDataFromDisk();
    }
    _global_dirty = true;
    return *_global_doc;
}

void CGameStateMgr::LoadGlobalDataFromDisk()
{
    if (!CStreamLoadMgr::Exists())
        return;
    const NFilepath path = NHelperXML::GetGlobalSaveFilepath();
    if (NHelperXML::LoadFile_FromWriteDirectory(*_global_doc, path))
        return;
    _global_doc->reset();
    // An unreadable file is kept beside the new one: the next save would otherwise replace the
    // player's read history and global variables for good.
    const NFilepath onDisk = NHelperXML::GetSaveFilepath(path);
    const auto stream = CStreamLoadMgr::GetInstance().get_stream_overwriteIfExists(
        onDisk, StreamLifetime::temporary, CStreamLoadMgr::GetPath::write_dir, false);
    if (!stream)
        return;
    // A copy kept on an earlier run is never overwritten: the next free name takes this one.
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    const std::string writeDirectory = NHelper::ws2s(loader.GetWriteDirectory());
    NFilepath kept(onDisk.GetFilepathFromTop() + L".bad");
    for (int n = 1; Fs::Exists(writeDirectory, NHelper::ws2s(kept.relative_path_from_zav_top())); ++n)
        kept = NFilepath(fmt::format(L"{}.bad.{}", onDisk.GetFilepathFromTop(), n));
    if (loader.write_string(kept, CStreamLoadMgr::GetPath::write_dir, stream->GetData()))
        ZAV_LOG_ERROR(L"global data unreadable; kept as '{}' and started anew", kept.GetFilepathFromTop());
    else
        ZAV_LOG_ERROR(L"global data unreadable, and no copy could be kept as '{}'; started anew",
                      kept.GetFilepathFromTop());
}

}  // namespace zav
