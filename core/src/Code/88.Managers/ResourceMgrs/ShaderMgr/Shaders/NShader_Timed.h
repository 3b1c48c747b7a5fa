// Base of the timed effects (rule-image fades, image transitions, user shaders): the time they run
// and the script one of them holds with a '.' line.
#pragma once

#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/EffectTiming.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"

namespace zav {

class NShader_Timed : public NShader {
public:
    double GetPassedMs() const { return _timing.passed_ms; }
    double GetDurationMs() const { return _timing.duration_ms; }
    // Lets the waiting script go on; a kind with more to do at its end calls this from its own.
    void OnFinish() override;

protected:
    explicit NShader_Timed(std::wstring name);

    EffectTiming _timing;
};

}  // namespace zav
