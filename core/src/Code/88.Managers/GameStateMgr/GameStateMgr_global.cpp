// The GLOBAL variables in the global-data document and the SYSTEM variables in the settings file:
// what outlives a run of the program.
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VarParserMgr/VNVar_save.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// Appends one "vnvar" child per variable of the range. A variable that cannot be written is named,
// its partial entry removed and the rest still written: false when one was left out.
bool RecordVariablesOfRange(pugi::xml_node& parent, VNVarRange range, std::wstring_view what)
{
    bool all = true;
    for (const auto& [name, var] : CoreHelper::SysVars().user_vars.getCurVal().el) {
        if (var.range != range)
            continue;
        const pugi::xml_node before = parent.last_child();
        if (var.SaveObjToData(parent, name))
            continue;
        while (parent.last_child() && parent.last_child() != before)
            parent.remove_child(parent.last_child());
        ZAV_LOG_ERROR(L"{} variable '{}' cannot be saved: it is left out", what, name);
        all = false;
    }
    return all;
}

}  // namespace

bool CGameStateMgr::saveGlobalData(bool force)
{
    // A write still queued would land after this one and put older data back.
    AwaitAllWrites();
    saveSystemVars_to_disk(force);
    if (!_global_doc)
        return true;
    if (!force && !_global_dirty)
        return true;
    record_global_variables();
    return NHelperXML::SaveFile(*_global_doc, NHelperXML::GetGlobalSaveFilepath());
}

std::optional<CGameStateMgr::GlobalDataWrite> CGameStateMgr::PrepareGlobalDataWrite()
{
    saveSystemVars_to_disk(false);
    if (!_global_doc || !_global_dirty)
        return std::nullopt;
    record_global_variables();
    const NFilepath path = NHelperXML::GetGlobalSaveFilepath();
    // Asked here: it settles the developer mode, which a worker only reads.
    NFilepath stored = NHelperXML::StoredName(path);
    return GlobalDataWrite{path, std::move(stored), NHelperXML::SerialiseDocument(*_global_doc)};
}

bool CGameStateMgr::WriteGlobalData(GlobalDataWrite& write, std::wstring& why)
{
    why.clear();
    if (!CStreamLoadMgr::Exists()) {
        why = L"no write folder is open";
        return false;
    }
    // A signature refused has given its one line.
    if (!NHelperXML::PrepareStoredBytes(write.bytes, write.path))
        return false;
    if (CStreamLoadMgr::GetInstance().write_string(write.stored, CStreamLoadMgr::GetPath::write_dir, write.bytes,
                                                   NHelperXML::StoredFileMode(write.path)))
        return true;
    why = FileFailure();
    return false;
}

bool CGameStateMgr::record_global_variables()
{
    pugi::xml_node globalVarsNode = NHelperXML::getChildOrAdd(getGlobalData(), L"GlobalVars");
    // Without the engine state there are no variables to record: what the file holds stays.
    if (!CoreHelper::SysVars_Exists())
        return true;
    // Rebuilt whole, so a variable erased since the last recording does not come back next run.
    while (pugi::xml_node child = globalVarsNode.first_child())
        globalVarsNode.remove_child(child);
    return RecordVariablesOfRange(globalVarsNode, VNVarRange::GLOBAL, L"global");
}

bool CGameStateMgr::saveSystemVars_to_disk(bool force)
{
    // The editor's settings are the author's, not a player's.
    if (!CoreHelper::CoreVars().gameplaymode)
        return false;
    if (!force && !_save_system_vars)
        return false;
    // Without the engine state there are no variables to write, and the player's stay as they are.
    if (!CoreHelper::SysVars_Exists())
        return false;
    const std::shared_ptr<NHelperXML::XmlAutoSave> config_ = NHelperXML::getConfigSettings_autoSave();
    if (!config_) {
        CHECK_FAILED("config_");
        return false;
    }
    // Releasing config_ writes the settings file with whatever was changed below.
    NHelperXML::XmlAutoSave& config = *config_;
    if (!config.gameSettings && config.settings)
        config.gameSettings = NHelperXML::getChildOrAdd(config.settings.parent(), L"GameSettings");

    const CoreVariables& core = CoreHelper::CoreVars();
    // A host that never set a window size has none to keep: the saved one stays.
    if (core.window_mode == 1 && core.window_size.x() > 0 && core.window_size.y() > 0) {
        NHelperXML::setAttribute(config.gameSettings, L"vn_win_width", core.window_size.x());
        NHelperXML::setAttribute(config.gameSettings, L"vn_win_height", core.window_size.y());
    }
    while (pugi::xml_node child = config.gameSettings.first_child())
        config.gameSettings.remove_child(child);
    return RecordVariablesOfRange(config.gameSettings, VNVarRange::SYSTEM, L"system");
}

bool CGameStateMgr::delete_global_data()
{
    // Or a queued write would bring the file back.
    AwaitAllWrites();
    bool removed = true;
    if (_global_doc) {
        const NFilepath onDisk = NHelperXML::GetSaveFilepath(NHelperXML::GetGlobalSaveFilepath());
        removed = CStreamLoadMgr::Exists()
               && CStreamLoadMgr::GetInstance().remove(onDisk, CStreamLoadMgr::GetPath::write_dir);
    }
    _global_doc.reset();
    _global_dirty = false;
    return removed;
}

}  // namespace zav
