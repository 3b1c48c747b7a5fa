// The audio data cache. Empty until sound and music load.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CAudioMgr : public CoreUtility::Singleton<CAudioMgr> {
public:
    CAudioMgr() = default;
};

}  // namespace zav
