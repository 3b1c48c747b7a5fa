// What an editor host shows: the scene being edited, or the game played from a script line.
#pragma once

#include <cstdint>

namespace zav::ZavEditor {

enum class EditorState : int32_t {
    editing = 0,  // the scene at the edited line; play mode off
    paused = 1,   // play mode on, engine state paused
    playing = 2,  // play mode on, engine state normal
};

}  // namespace zav::ZavEditor
