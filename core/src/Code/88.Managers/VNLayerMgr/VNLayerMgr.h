// The layer between the engine core and the scripts.
#pragma once

#include <cstdint>
#include <queue>

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CVNLayerMgr : public CoreUtility::Singleton<CVNLayerMgr> {
public:
    virtual ~CVNLayerMgr() = default;

    // Makes a new parser manager and opens the game's initial script (the setting "InitialScript")
    // as its main parser, ready to read. False, after a failed check, when the script cannot run.
    bool Init();

    // Once per update step: every running script reads on. Engine events, the dialog step and the
    // text-read modes come with the layer's per-frame drive.
    void Update(double frameTimeMs);
    // Queues an engine event (1: the window's close request) for the layer's next step.
    void PushEvent(int32_t code) { _events.push(code); }

    // The novel layer runs; the core's update step drives the managers only while it is set.
    bool _enabled = true;
    // Engine events not yet handled, oldest first.
    std::queue<int32_t> _events;
};

}  // namespace zav
