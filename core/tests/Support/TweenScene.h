// A scene in play mode with a tween manager, objects whose record holds what tweens change, and a
// short way to make a tween.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/ObjMgr/SceneFixture.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"

namespace zav::Testing {

class sTweenObj : public NState_Abstract {
public:
    sTweenObj()
    {
        AddComponent<CTransform>();
        AddComponent<CColour>();
        AddComponent<CVolume>();
        AddComponent<CTweenCtrl>();
    }
};

class TweenObj : public StateObj<sTweenObj> {
public:
    explicit TweenObj(const std::wstring& name, NType type = NType::cg) : StateObj<sTweenObj>(type, name) {}

    template <typename T>
    T& Get(NStateGetMethod method = NStateGetMethod::GET)
    {
        return GetState(method).template GetComponent<T>();
    }
    CTweenCtrl& Ctrl() { return Get<CTweenCtrl>(); }

    // One update pass of ms milliseconds in an update frame of its own.
    void Step(double ms)
    {
        ++CoreHelper::CoreVars().core_update_frame_id;
        UpdateObj(ms);
    }
};

class TweenScene : public SceneFixture {
public:
    explicit TweenScene(bool gameplay = true)
    {
        CTweenMgr::Create();
        lines.SetGameplayMode(gameplay);
    }
    ~TweenScene() { CTweenMgr::Destroy(); }

    CTweenMgr& tweens() { return CTweenMgr::GetInstance(); }
    std::shared_ptr<TweenObj> AddObj(const std::wstring& name) { return Add<TweenObj>(name); }

    static TweenInfo Make(TweenInfo::Target target, TweenType type, const std::vector<float>& from,
                          const std::vector<float>& to, double ms, TweenMethod method = TweenMethod::Linear,
                          bool kill = false)
    {
        return TweenInfo(std::move(target), type, method, {TweenInfo::DurationType::total_time_ms, ms, false}, from, to,
                         kill);
    }
};

}  // namespace zav::Testing
