// The appliers of colour, HSL, rotation, zoom, volume, shader, variable and delayed-destroy tweens.
#include <cmath>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/TweenMgr/Easing.h"
#include "Code/88.Managers/TweenMgr/TweenApply.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The current record of the tween's object; null, after the failed check, for a tween of a
// variable.
NState_Abstract* TargetState(const TweenInfo& tweenInfo)
{
    NObj* obj = TweenApply::Target(tweenInfo);
    return obj ? &obj->GetAbstractState(NStateGetMethod::GET) : nullptr;
}

// The component of the tween's object when both value lists hold the count of values the applier
// reads (a saved tween may hold none); null, the tween done, otherwise.
template <typename ComponentType>
ComponentType* TargetWithValues(const TweenInfo& tweenInfo, size_t count)
{
    NState_Abstract* state = TargetState(tweenInfo);
    if (!state)
        return nullptr;
    ComponentType* component = state->TryGetComponent<ComponentType>();
    if (!component)
        return nullptr;
    if (tweenInfo.initVals.size() < count || tweenInfo.destVals.size() < count) {
        CHECK(tweenInfo.initVals.size() >= count && tweenInfo.destVals.size() >= count);
        return nullptr;
    }
    return component;
}

// The axis of a three-part value that the tween's type names (first: the type of its x) follows
// the tween.
void FollowAxis(CoreMath::Vector3f& value, const TweenInfo& tweenInfo, double t, TweenType first)
{
    float& axis = TweenApply::Component(value, TweenApply::AxisOf(tweenInfo.tweenType, first));
    axis = TweenApply::ChannelValue(tweenInfo, t, axis, 0);
}

}  // namespace

uint8_t CTweenMgr::applyTween_Colour(TweenInfo& tweenInfo, double t, double /*dt*/)
{
    CColour* colour = TargetWithValues<CColour>(tweenInfo, 4);
    if (!colour)
        return finished;
    const CoreMath::Colour cur = colour->GetRawVal();
    const auto channel = [&](float current, size_t i) {
        return CoreMath::Colour::ToByte(TweenApply::ChannelValue(tweenInfo, t, current, i), false);
    };
    colour->SetRaw({channel(cur.r, 0), channel(cur.g, 1), channel(cur.b, 2), channel(cur.a, 3)});
    return running;
}

uint8_t CTweenMgr::applyTween_HSL(TweenInfo& tweenInfo, double t, double /*dt*/)
{
    CColour* colour = TargetWithValues<CColour>(tweenInfo, 3);
    if (!colour)
        return finished;
    const CoreMath::Colour raw = colour->GetRawVal();
    const HSL hsl = RgbToHsl(raw);
    // Whole numbers: the conversions would otherwise drift the colour a little every step.
    const auto whole = [&](double current, size_t i) {
        return std::trunc(TweenApply::ChannelValue(tweenInfo, t, static_cast<float>(current), i));
    };
    const CoreMath::Colour rgb = HslToRgb(HSL(whole(hsl.h, 0), whole(hsl.s, 1), whole(hsl.l, 2)));
    colour->SetRaw({rgb.r, rgb.g, rgb.b, raw.a});
    return running;
}

uint8_t CTweenMgr::applyTween_Rotate(TweenInfo& tweenInfo, double t, double /*dt*/)
{
    CTransform* transform = TargetWithValues<CTransform>(tweenInfo, 1);
    if (!transform)
        return finished;
    if (tweenInfo.tweenType < TweenType::RotateX || tweenInfo.tweenType > TweenType::RotateZ) {
        CHECK(false);
        return running;
    }
    CoreMath::Vector3f rotation = transform->GetRotation();
    FollowAxis(rotation, tweenInfo, t, TweenType::RotateX);
    transform->SetRotation(rotation.x(), rotation.y(), rotation.z());
    return running;
}

uint8_t CTweenMgr::applyTween_Zoom(TweenInfo& tweenInfo, double t, double /*dt*/)
{
    CTransform* transform = TargetWithValues<CTransform>(tweenInfo, 1);
    if (!transform)
        return finished;
    if (tweenInfo.tweenType < TweenType::ZoomX || tweenInfo.tweenType > TweenType::ZoomZ)
        return running;
    CoreMath::Vector3f scale = transform->GetScale();
    FollowAxis(scale, tweenInfo, t, TweenType::ZoomX);
    transform->SetScale(scale.x(), scale.y(), scale.z());
    return running;
}

uint8_t CTweenMgr::applyTween_Volume(TweenInfo& tweenInfo, double t, double /*dt*/)
{
    NState_Abstract* state = TargetState(tweenInfo);
    if (!state)
        return finished;
    CVolume* volume = state->TryGetComponent<CVolume>();
    if (!volume)
        return finished;
    if (tweenInfo.initVals.size() != 1 || tweenInfo.destVals.empty()) {
        CHECK(tweenInfo.initVals.size() == 1 && !tweenInfo.destVals.empty());
        return finished;
    }
    // The same bound as a colour channel.
    volume->val = CoreMath::Colour::ToByte(TweenApply::ChannelValue(tweenInfo, t, volume->val, 0), false);
    return running;
}

uint8_t CTweenMgr::applyTween_Shader(TweenInfo& tweenInfo, double t, double dt)
{
    // No command makes these yet; they change the volume value as the volume tween does.
    return applyTween_Volume(tweenInfo, t, dt);
}

uint8_t CTweenMgr::applyTween_VarChange(TweenInfo& tweenInfo, double t)
{
    if (!std::holds_alternative<std::wstring>(tweenInfo.target)) {
        CHECK(std::holds_alternative<std::wstring>(tweenInfo.target));
        return finished;
    }
    const std::wstring& name = std::get<std::wstring>(tweenInfo.target);

    // The starting script's own variable hides a table variable of the same name.
    const VNVar* var = nullptr;
    if (CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser())
        if (Parser* parser = CParserMgr::GetInstance().GetParserWithUniqueIdOrCur(tweenInfo.source_script_id)) {
            const Parser::Vars& vars = parser->_script_vars.getCurVal();
            if (const auto found = vars.find(name); found != vars.end())
                var = &found->second;
        }
    if (!var && CoreHelper::SysVars_Exists()) {
        const auto& vars = CoreHelper::SysVars().user_vars.getCurVal().el;
        if (const auto found = vars.find(name); found != vars.end())
            var = &found->second;
    }
    if (!var || !var->value) {
        ZAV_LOG_ERROR(L"var: '{}' does not exist", name);
        return finished;
    }
    if (!var->value->IsNumber()) {
        ZAV_LOG_ERROR(L"var: '{}' type is not a number", name);
        return finished;
    }
    if (tweenInfo.initVals.size() != 1 || tweenInfo.destVals.empty()) {
        CHECK(tweenInfo.initVals.size() == 1 && !tweenInfo.destVals.empty());
        return finished;
    }
    // In place, keeping the token's kind: an INTEGER holds fractions while it is tweened.
    Calc::Token& token = *var->value;
    token.number = CTweenMgr::GetTweenValue(tweenInfo, t, static_cast<float>(token.number), tweenInfo.initVals[0],
                                            tweenInfo.destVals[0], tweenInfo.duration_overall_ms);
    return running;
}

uint8_t CTweenMgr::applyTween_DelayedDestroy(TweenInfo& tweenInfo, double t)
{
    if (tweenInfo.duration.type != TweenInfo::DurationType::total_time_ms) {
        CHECK(tweenInfo.duration.type == TweenInfo::DurationType::total_time_ms);
        return finished;
    }
    return t >= tweenInfo.duration.time ? finished_destroy_owner : running;
}

}  // namespace zav
