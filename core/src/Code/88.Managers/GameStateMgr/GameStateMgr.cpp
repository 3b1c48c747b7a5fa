#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"

namespace zav {

pugi::xml_document& CGameStateMgr::getGlobalData()
{
    if (!_global_doc)
        _global_doc = std::make_shared<pugi::xml_document>();
    _global_dirty = true;
    return *_global_doc;
}

}  // namespace zav
