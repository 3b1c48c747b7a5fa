// An object's running tweens and queued tween commands. Only the two questions the object model asks
// are here yet; the tweens themselves come with the tween manager.
#pragma once

#include "Code/81.Components/Component.h"

namespace zav {

class CTweenCtrl : public CComponent {
public:
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CTweenCtrl>(*this); }

    // Whether a tween will end its object when it finishes.
    bool HasKillingTween() const { return false; }
    // True while nothing blocks: no queued command and no tween but endless loops.
    bool HasFinishedTweening() const { return true; }
};

}  // namespace zav
