// A script host for the tween commands: empty objects placed by the test, their positions and
// tweens, and steps that stop when a tween has run a given time.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Support/ScriptHost.h"

namespace zav::Testing {

class TweenMoveHost : public ScriptHost {
public:
    explicit TweenMoveHost(const Options& options = Options{}) : ScriptHost(options) {}

    bool StartEmpty()
    {
        if (!Start("// lines come from the test\n"))
            return false;
        Step();
        return true;
    }

    // An empty object at (x, y) on layer 0.
    std::shared_ptr<NObj> AddEmpty(const std::wstring& name, float x = 0.0f, float y = 0.0f)
    {
        Run(L"empty " + name + L" " + std::to_wstring(x) + L" " + std::to_wstring(y) + L" 0");
        return CObjHelper::getObjWithName(name);
    }

    static CTransform& Transform(NObj& obj) { return obj.GetAbstractState().GetComponent<CTransform>(); }
    static CoreMath::Vector3f Pos(NObj& obj) { return Transform(obj).GetCreateOriginPos(); }
    static CTweenCtrl& Ctrl(NObj& obj) { return obj.GetAbstractState().GetComponent<CTweenCtrl>(); }
    static std::optional<TweenInfo> Tween(NObj& obj, TweenType type) { return Ctrl(obj).GetTweenOfType(type); }

    // Steps of ms until the object's tween of that type has run elapsed ms (or has ended); the last
    // step is shortened to land on it.
    void StepUntilRun(NObj& obj, TweenType type, double elapsed, double ms = 16.0)
    {
        for (int i = 0; i < 100000; ++i) {
            const std::optional<TweenInfo> tween = Tween(obj, type);
            if (!tween || tween->passed_ms >= elapsed)
                return;
            // A new tween counts at most 1 ms of its first step.
            Step(tween->passed_ms == 0.0 ? ms : std::min(ms, elapsed - tween->passed_ms));
        }
        ADD_FAILURE() << "the tween never ran that long";
    }
};

}  // namespace zav::Testing
