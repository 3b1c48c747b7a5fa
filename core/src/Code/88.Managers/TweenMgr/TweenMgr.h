// The tween manager: runs the queued tweens once per update step and once per fixed step. No tween
// can be queued yet.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CTweenMgr : public CoreUtility::Singleton<CTweenMgr> {
public:
    CTweenMgr() = default;

    void Update(double /*delta_ms*/) {}
    void Update_Fixed(double /*fixed_period_ms*/) {}
};

}  // namespace zav
