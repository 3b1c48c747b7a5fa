// Save games and global data. For now only the global-data document, held in memory and written
// back to "SaveData/global0.xml": the read-line tracker and the global variables live in it. Core
// thread only.
#pragma once

#include <memory>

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

    // The global-data document, read from its file on first use; every call marks it as changed.
    pugi::xml_document& getGlobalData();
    // Set by every getGlobalData.
    bool IsGlobalDataDirty() const { return _global_dirty; }
    // Writes the global-data document to its file in the write directory when it is held and
    // changed, or held and forced. True when there was nothing to write or the write succeeded.
    bool saveGlobalData(bool force);

private:
    // The file in the write directory, when there is one; else an empty document.
    void LoadGlobalDataFromDisk();

    std::shared_ptr<pugi::xml_document> _global_doc;
    bool _global_dirty = false;
};

}  // namespace zav
