/*
 * Answers from SDL's current state whether mouse buttons and keys are held; a key code with no
 * scancode, or one beyond SDL's key array, reads as up.
 */
#include "Code/88.Managers/InputMgr/InputDeviceState.h"

#include <SDL.h>

namespace zav {

uint32_t CInputDeviceState::MouseButtons() const { return SDL_GetMouseState(nullptr, nullptr); }

bool CInputDeviceState::IsKeyDown(int32_t keycode) const
{
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    const SDL_Scancode scancode = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(keycode));
    return keys != nullptr && scancode > SDL_SCANCODE_UNKNOWN && scancode < count && keys[scancode] != 0;
}

}  // namespace zav
