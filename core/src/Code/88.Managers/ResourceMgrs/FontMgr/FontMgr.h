// The font cache. Empty until fonts load with the text objects.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CFontMgr : public CoreUtility::Singleton<CFontMgr> {
public:
    CFontMgr() = default;
};

}  // namespace zav
