// A keyboard key went down (also on auto-repeat) or up.
#pragma once

#include <SDL_keycode.h>

namespace zav::App {

class KeyEvent {
public:
    explicit KeyEvent(SDL_Keycode key) : _key(key) {}

    // SDL's key code; the input manager names it.
    SDL_Keycode key() const { return _key; }

private:
    SDL_Keycode _key;
};

}  // namespace zav::App
