// The collider component: the shape an object collides with. Collision detection is not built yet,
// so a collider is never active and draws no outline.
#pragma once

#include <memory>

#include "Code/81.Components/Component.h"

namespace zav {

class CCollider : public CComponent {
public:
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CCollider>(*this); }

    bool IsActive() const { return _active; }
    // The outline while colliders are shown; there is no shape to outline yet.
    void RenderDebug() override {}

    // A blocker: moving objects whose own collider prevents entry stop at it.
    bool prevent_entry = false;

private:
    bool _active = false;
};

}  // namespace zav
