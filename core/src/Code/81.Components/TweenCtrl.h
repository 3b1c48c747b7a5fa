// An object's running tweens and queued tween commands. Only the questions the object model and the
// screen spaces ask are here yet; the tweens themselves come with the tween manager.
#pragma once

#include <unordered_set>

#include "Code/81.Components/Component.h"

namespace zav {

class CTweenCtrl : public CComponent {
public:
    // Tween type numbers as saves store them; 0 is the colour tween.
    using TweenTypeSet = std::unordered_set<int>;

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CTweenCtrl>(*this); }

    // Whether a tween will end its object when it finishes.
    bool HasKillingTween() const { return false; }
    // True while nothing blocks: no queued command and no tween but endless loops.
    bool HasFinishedTweening() const { return true; }
    // Whether any tween is left; none runs yet.
    bool IsTweening() const { return false; }
    // Whether a running tween has one of the types; no tween runs yet.
    bool IsTweeningType(const TweenTypeSet& /*types*/) const { return false; }
};

}  // namespace zav
