// An editor aid: the user places the owning object with the mouse. Its centre follows the pointer in
// front of the camera and the wheel scales it; the first left click after one second writes its
// script position and scale into the core variables' manipulation result and ends the object.
// Gameplay refuses it. It has no save element.
#pragma once

#include <cstdint>
#include <memory>

#include "Code/81.Components/Component.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CManipulateObj : public CComponent {
public:
    enum Flags : int32_t {
        follow_mouse = 1,
        wheel_scales = 2,
    };

    // Clears a manipulation result the host has not taken yet.
    explicit CManipulateObj(int32_t flags = 0);

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CManipulateObj>(*this); }
    // Places the object where the mouse points; in gameplay mode ends the object instead.
    void Update(double ms) override;
    // Reads the pointer and the wheel; true when a click committed the result.
    bool UpdateInput() override;

    int32_t GetFlags() const { return _flags; }
    float GetElapsedMs() const { return _elapsed_ms; }

private:
    int32_t _flags = 0;
    // Counted up to the one second in which clicks are ignored.
    float _elapsed_ms = 0.0f;

public:
    // Where the object's centre is to be, relative to the camera.
    CoreMath::Vector3f _camera_relative_center_position;
};

}  // namespace zav
