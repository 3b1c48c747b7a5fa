// The editor host's switches between editing a game and playing it from the current script line.
// The player never switches.
#pragma once

#include <cstdint>

#include "Code/98.CoreConnector/EditorState.h"

namespace zav::ZavCoreConnector {

// True when the engine is in the requested state afterwards; false, after a failed check, when the
// request does not fit the engine's state, and always false in the player.
bool TogglePlay_Internal(ZavEditor::EditorState requested);

// Brings the scene back to that line of the main script.
void ResetToLine(int32_t line);

}  // namespace zav::ZavCoreConnector
