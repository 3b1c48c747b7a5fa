// Save games and global data. For now only the global-data document, held in memory and written
// back to "SaveData/global0.xml" (the read-line tracker and the GLOBAL variables live in it), and the
// SYSTEM variables kept in the settings file's "GameSettings", and whether a save slot exists. Core
// thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CGameStateMgr : public CoreUtility::Singleton<CGameStateMgr> {
public:
    CGameStateMgr() = default;

    // The stream loader made the save folders at its start, so nothing here can fail yet.
    bool Init() { return true; }
    // Once per update step. There are no rollback checkpoints to clear yet.
    void Update() {}
    // Rollback points are not kept yet: nothing is stored, and the text lines that ask for one go on.
    bool add_rollback_checkpoint() { return true; }
    // Rolls the game back to the named checkpoint. None are kept yet: logs an error, false.
    bool rollback_to_point(const std::wstring& checkpoint);

    // The global-data document, read from its file on first use; every call marks it as changed.
    pugi::xml_document& getGlobalData();
    // Set by every getGlobalData.
    bool IsGlobalDataDirty() const { return _global_dirty; }
    // Writes the SYSTEM variables when forced or asked for, then records the GLOBAL variables and
    // writes the global-data document when it is held and changed, or held and forced. True when
    // there was nothing to write or the write succeeded.
    bool saveGlobalData(bool force);

    // Rebuilds the document's "GlobalVars" from the GLOBAL user variables, in memory only. A variable
    // that cannot be written is named in an error and left out: false then, the others recorded.
    bool record_global_variables();
    // In gameplay mode, when forced or asked for by SetSaveSystemVars: the windowed size and the
    // SYSTEM user variables into the settings file's "GameSettings". False when nothing was written
    // or a variable could not be (it is named and left out, the others written).
    bool saveSystemVars_to_disk(bool force);
    // From now on every saveGlobalData also writes the SYSTEM variables.
    void SetSaveSystemVars() { _save_system_vars = true; }
    bool IsSavingSystemVars() const { return _save_system_vars; }
    // Removes the global-data file (when the document is held) and drops the document. False when
    // the removal failed; the document is dropped all the same.
    bool delete_global_data();
    // Removes the files the engine writes in "SaveData/": slot documents and their pictures, the
    // global data and the kept copies of unreadable ones. Anything else there, links and sub-folders
    // stay. False when a removal failed or the folder could not be listed.
    bool delete_save_files();
    // A file name the engine writes in "SaveData/" (A to Z taken as a to z).
    static bool IsEngineSaveFileName(std::string_view name);
    // Whether the slot's document is in the write directory, under the name it is stored with
    // (scrambled outside developer mode). The suffix is the slot number as written: "3" and "03"
    // are different slots.
    static bool does_save_file_exist(const std::wstring& suffix);

private:
    // The file in the write directory, when there is one; else an empty document.
    void LoadGlobalDataFromDisk();

    std::shared_ptr<pugi::xml_document> _global_doc;
    bool _global_dirty = false;
    bool _save_system_vars = false;
};

}  // namespace zav
