// The layer between the engine core and the scripts.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CVNLayerMgr : public CoreUtility::Singleton<CVNLayerMgr> {
public:
    virtual ~CVNLayerMgr() = default;

    // The novel layer runs; the core's update step drives the managers only while it is set.
    bool _enabled = true;
};

}  // namespace zav
