// The layer between the engine core and the scripts: reads the settings file into the engine,
// opens the initial script, turns engine events into script events and drives the scripts.
#pragma once

#include <cstdint>
#include <queue>
#include <string>

#include "Code/90.Utility/Singleton.h"

namespace zav {

struct ParseInfo;

class CVNLayerMgr : public CoreUtility::Singleton<CVNLayerMgr> {
public:
    virtual ~CVNLayerMgr() = default;

    // Loads the settings (writing the player's copy back complete), makes a new parser manager
    // whose main parser reads the setting "InitialScript", sizes the render targets and the window
    // for the player and embedding hosts, and creates the message-box dialog. False when the
    // engine may not start.
    bool Init();

    // Settings file to engine: with full, also the start-up keys, the histories of the defaults
    // cleared and the file written back; without, values in memory only (after a save loads).
    bool LoadSettings(bool full);

    // Once per update step: engine events, the dialog step, the text-read mode, then every running
    // script reads on.
    void Update(double frameTimeMs);
    // Queues an engine event (1: the window's close request) for the layer's next step.
    void PushEvent(int32_t code) { _events.push(code); }
    // Handles the queued engine events; a close request that a script handles leaves the rest queued.
    void ProcessEvents();

    // Queues the line registered under the event name and kind as a temporary that blocks the
    // top-most script. False when none is registered, or without system variables or a parser.
    bool TriggerScriptEvent(const std::wstring& name, int32_t kind);
    // Registers (or replaces) the line that the event name and kind run.
    void SetScriptEvent(const std::wstring& name, int32_t kind, const std::wstring& line);

    // The novel layer runs; the core's update step drives the managers only while it is set.
    bool _enabled = true;
    // Engine events not yet handled, oldest first.
    std::queue<int32_t> _events;

private:
    // Runs the handler of the command with that built-in name, as the registry holds it; its
    // result is not needed. Nothing without the command registry.
    static void RunCommandHandler(const std::wstring& builtInName, const ParseInfo& info);
};

}  // namespace zav
