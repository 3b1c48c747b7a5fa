// The core of the `clear` command: the camera, the key triggers, a fixed set of system variables and
// the collision tables back to their defaults. Scene objects stay.
#pragma once

namespace zav {

// Each default is written as a new entry at the current write key, so the editor can still step
// back before the reset. Core thread, while system variables exist. Always true.
bool ClearCoreState();

}  // namespace zav
