// The per-object step of every tween command, and the handlers of moves and layers, rotations and
// zooms.
#include "Code/87.CmdHandlers/CmdHandlerTween.h"

#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/89.Misc/Helper.h"

namespace zav::CmdHandlers {

CTweenCtrl* TakeObjTweenCtrl(NObj& obj, bool needs_transform)
{
    NState_Abstract& state = obj.GetAbstractState(NStateGetMethod::PUSH);
    if (needs_transform && !state.HasComponent<CTransform>())
        return nullptr;
    return state.TryGetComponent<CTweenCtrl>();
}

bool PushObjTween(NObj& obj, CTweenCtrl& ctrl, const TweenLine& line, const ObjTween& values)
{
    const TweenMethod method =
        line.resolve_method ? CTweenHelper::ResolveTweenMethod(obj, line.method) : line.method.method;
    TweenInfo tween(&obj, values.type, method, values.duration, values.initVals, values.destVals,
                    values.killEntityWhenDone);
    tween.extra_data = values.extra_data;
    tween.skip_condition = line.skip_condition;
    CTweenHelper::ApplyLoopConfig(tween);
    return ctrl.PushTween(tween);
}

CommandResult HandleTweenAxes(const ParseInfo& info, std::initializer_list<TweenType> types)
{
    std::span<const std::wstring> tokens(info.tokens);
    TweenLine line;
    line.skip_condition = CTweenHelper::getSkipConditionFromToken(tokens);
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);

    const int32_t first = objs.token_count + 1;
    std::vector<float> given;
    for (int32_t i = first; i < first + static_cast<int32_t>(types.size()); ++i) {
        if (static_cast<size_t>(i) >= tokens.size() || !NHelper::checkArgsAreNumbers(info.tokens, {i}))
            return CommandResult::error_invalid_input;
        given.push_back(static_cast<float>(TokenToDouble(tokens[static_cast<size_t>(i)])));
    }

    const CTweenHelper::DurationToken read =
        CTweenHelper::getDurationFromToken(tokens, first + static_cast<int32_t>(types.size()));
    line.method = CTweenHelper::getTweenMethodFromToken(tokens.back(), read.duration, TweenType::MoveX);
    const bool relative = NHelper::checkStringEndsInTwo(info.tokens[0]);

    for (const std::shared_ptr<NObj>& obj : objs.objs) {
        CTweenCtrl* ctrl = TakeObjTweenCtrl(*obj);
        if (!ctrl)
            continue;
        std::vector<ObjTween> axes;
        double squares = 0.0;
        size_t i = 0;
        for (const TweenType type : types) {
            ObjTween axis;
            axis.type = type;
            axis.initVals = CTweenHelper::getInitVals(*obj, type);
            axis.destVals = CTweenHelper::setTweenDestVals(axis.initVals, {given[i++]}, relative);
            if (!axis.initVals.empty()) {
                const double difference = static_cast<double>(axis.destVals[0]) - axis.initVals[0];
                squares += difference * difference;
            }
            axes.push_back(std::move(axis));
        }

        // All axes share one time, so any method may go with a speed. A speed of 0 would never
        // arrive (and hold a '.' line for ever): it is an instant change instead.
        TweenInfo::Duration duration = read.duration;
        if (duration.type == TweenInfo::DurationType::unit_per_sec) {
            duration.time = duration.time > 0.0 ? std::sqrt(squares) / duration.time * 1000.0 : 0.0;
            duration.type = TweenInfo::DurationType::total_time_ms;
        }
        for (ObjTween& axis : axes) {
            axis.duration = duration;
            PushObjTween(*obj, *ctrl, line, axis);
        }
    }
    return CommandResult::success;
}

}  // namespace zav::CmdHandlers

namespace zav::NCommands {

CommandResult Execute_move(const ParseInfo& info)
{
    return CmdHandlers::HandleTweenAxes(info, {TweenType::MoveX, TweenType::MoveY});
}

CommandResult Execute_movexyz(const ParseInfo& info)
{
    return CmdHandlers::HandleTweenAxes(info, {TweenType::MoveX, TweenType::MoveY, TweenType::MoveZ});
}

CommandResult Execute_movexyr(const ParseInfo& info)
{
    return CmdHandlers::HandleTweenAxes(info, {TweenType::MoveX, TweenType::MoveY, TweenType::MoveLayer});
}

CommandResult Execute_movex(const ParseInfo& info) { return CmdHandlers::HandleTweenAxes(info, {TweenType::MoveX}); }

CommandResult Execute_movey(const ParseInfo& info) { return CmdHandlers::HandleTweenAxes(info, {TweenType::MoveY}); }

CommandResult Execute_movez(const ParseInfo& info) { return CmdHandlers::HandleTweenAxes(info, {TweenType::MoveZ}); }

CommandResult Execute_mover(const ParseInfo& info)
{
    return CmdHandlers::HandleTweenAxes(info, {TweenType::MoveLayer});
}

CommandResult Execute_layer(const ParseInfo& info)
{
    return CmdHandlers::HandleTweenAxes(info, {TweenType::MoveLayer});
}

}  // namespace zav::NCommands
