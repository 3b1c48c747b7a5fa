// What the player reads from the devices themselves, to repair keys whose release never arrived as
// an event. The base reads SDL's current state; tests stand in their own, because pushed events do
// not change SDL's state arrays.
#pragma once

#include <cstdint>

namespace zav {

class CInputDeviceState {
public:
    virtual ~CInputDeviceState() = default;

    // SDL's mouse-button mask: left 1, middle 2, right 4.
    virtual uint32_t MouseButtons() const;
    // Whether the key of that SDL key code is down.
    virtual bool IsKeyDown(int32_t keycode) const;
};

}  // namespace zav
