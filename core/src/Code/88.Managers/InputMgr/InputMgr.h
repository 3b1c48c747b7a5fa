// The input manager: key, mouse and touch state per input frame.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CInputMgr : public CoreUtility::Singleton<CInputMgr> {
public:
    virtual ~CInputMgr() = default;

    // Every engine key of the current input frame back to idle.
    void ResetAllKeyStates();
};

}  // namespace zav
