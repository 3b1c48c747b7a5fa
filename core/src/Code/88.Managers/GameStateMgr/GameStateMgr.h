// Save games and global data. For now only the global-data document, held in memory: the read-line
// tracker and the global variables live in it. Core thread only.
#pragma once

#include <memory>

#include <pugixml.hpp>

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CGameStateMgr : public CoreUtility::Singleton<CGameStateMgr> {
public:
    CGameStateMgr() = default;

    // The global-data document, made on first use; every call marks it as changed.
    pugi::xml_document& getGlobalData();
    // Set by every getGlobalData.
    bool IsGlobalDataDirty() const { return _global_dirty; }

private:
    std::shared_ptr<pugi::xml_document> _global_doc;
    bool _global_dirty = false;
};

}  // namespace zav
