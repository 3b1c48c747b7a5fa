// The layer between the engine core and the scripts.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CVNLayerMgr : public CoreUtility::Singleton<CVNLayerMgr> {
public:
    virtual ~CVNLayerMgr() = default;

    // Makes a new parser manager and opens the game's initial script (the setting "InitialScript")
    // as its main parser, ready to read. False, after a failed check, when the script cannot run.
    bool Init();

    // The novel layer runs; the core's update step drives the managers only while it is set.
    bool _enabled = true;
};

}  // namespace zav
