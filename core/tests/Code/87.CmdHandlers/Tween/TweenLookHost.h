// A script host for the commands that change how objects look: the object commands' game (img.png,
// 100x50, a 1280x720 render size) with objects that only play sound or only tween, and readers of
// colours, volumes and tweens.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/87.CmdHandlers/CmdHandlerEntitiesHost.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"

namespace zav::Testing {

// Plays sound but has no colour: fades change its volume only.
class sLookSoundObj : public NState_Abstract {
public:
    sLookSoundObj()
    {
        AddComponent<CTweenCtrl>();
        AddComponent<CVolume>().val = 100.0f;
        AddComponent<CPlayable>(PlayState::playing);
    }
};

// Takes tweens but has nothing a colour command changes.
class sLookBareObj : public NState_Abstract {
public:
    sLookBareObj() { AddComponent<CTweenCtrl>(); }
};

template <typename Record>
class LookObj : public StateObj<Record> {
public:
    explicit LookObj(const std::wstring& name) : StateObj<Record>(NType::sound_effect, name) {}
};

class TweenLookHost : public EntitiesHost {
public:
    explicit TweenLookHost(const Options& options = Options{}) : EntitiesHost(options) {}

    template <typename Record>
    std::shared_ptr<NObj> AddLookObj(const std::wstring& name)
    {
        auto obj = std::make_shared<LookObj<Record>>(name);
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(obj));
        return obj;
    }

    static CoreMath::Colour Colour(NObj& obj) { return obj.GetAbstractState().GetComponent<CColour>().GetRawVal(); }
    static float Volume(NObj& obj) { return obj.GetAbstractState().GetComponent<CVolume>().val; }
    static CTweenCtrl& Ctrl(NObj& obj) { return obj.GetAbstractState().GetComponent<CTweenCtrl>(); }
    static std::optional<TweenInfo> Tween(NObj& obj, TweenType type) { return Ctrl(obj).GetTweenOfType(type); }
    static int CountTweens(NObj& obj, TweenType type)
    {
        int count = 0;
        for (const TweenInfo& tween : Ctrl(obj).Tweens())
            count += tween.tweenType == type ? 1 : 0;
        return count;
    }
    static bool Ended(NObj& obj) { return obj.IsTerminatedOrEnding() || obj.GetRunState() != NRunState::running; }

    // Steps of ms on the engine's clock alone while the condition holds; false when it still does
    // after 10000 steps.
    bool StepWhile(const std::function<bool()>& going, double ms = 10.0)
    {
        for (int i = 0; i < 10000 && going(); ++i)
            Step(ms);
        return !going();
    }

    // Steps of ms until the object's tween of that type has run at least elapsed ms, or is gone.
    void StepUntilRun(NObj& obj, TweenType type, double elapsed, double ms = 10.0)
    {
        for (int i = 0; i < 10000; ++i) {
            const std::optional<TweenInfo> tween = Tween(obj, type);
            if (!tween || tween->passed_ms >= elapsed)
                return;
            Step(ms);
        }
        ADD_FAILURE() << "the tween never ran " << elapsed << " ms";
    }
};

}  // namespace zav::Testing
