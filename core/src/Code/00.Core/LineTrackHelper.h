// Where line-tracked values meet the rest of the engine: the play mode, its trigger line and the main
// script's read line.
#pragma once

#include <cstdint>
#include <string_view>

namespace zav::LineTrackHelper {

// The core variable `gameplaymode`.
bool IsGameplayMode();
// The core variable `gamemode_triggerline`.
int32_t GetGameplayTriggerLine();
// The line the main script parser read last; 0 without a parser manager, without parsers, or before
// the first line.
int32_t GetCurScriptLine();
// The key a write lands on: the trigger line + 1 in play mode (kept in range), else the current line.
int32_t GetWriteKey();
// Diagnostics hook for histories; it has no effect.
void DebugTrace(std::wstring_view text);

}  // namespace zav::LineTrackHelper
