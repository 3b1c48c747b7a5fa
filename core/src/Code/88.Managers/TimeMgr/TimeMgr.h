// The core loop's clock: says when the next render frame or fixed update is due.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CTimeMgr : public CoreUtility::Singleton<CTimeMgr> {
public:
    CTimeMgr() = default;
    virtual ~CTimeMgr() = default;

    // True when a render frame (only without vsync) or a fixed update is due now. A reading script
    // gives up its turn then, so the frame is not held up. No frame is ever due until the loop
    // keeps time.
    virtual bool IsFrameWorkDue() { return false; }
};

}  // namespace zav
