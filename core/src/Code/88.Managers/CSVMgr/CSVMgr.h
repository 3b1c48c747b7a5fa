// The CSV tables scripts read, with their line-tracked state. No table is loaded yet.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CCSVMgr : public CoreUtility::Singleton<CCSVMgr> {
public:
    CCSVMgr() = default;

    // Puts the tables' state back to the current script line; without tables there is none.
    void RevertToCurrentLine() {}
};

}  // namespace zav
