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

// The record is pushed before the components are looked up, so the control returned belongs to the
// current line's record and tweens put on it are part of that line.
CTweenCtrl* TakeObjTweenCtrl(NObj& obj, bool needs_transform)
{
    NState_Abstract& state = obj.GetAbstractState(NStateGetMethod::PUSH);
    if (needs_transform && !state.HasComponent<CTransform>())
        return nullptr;
    return state.TryGetComponent<CTweenCtrl>();
}

bool PushObjTween(NObj& obj, CTweenCtrl& ctrl, const TweenLine& line, const ObjTween& values)
{
    // A command that fixes its method turns resolve_method off and gets exactly the method it
    // read; otherwise the object has a say in it.
    const TweenMethod method =
        line.resolve_method ? CTweenHelper::ResolveTweenMethod(obj, line.method) : line.method.method;
    TweenInfo tween(&obj, values.type, method, values.duration, values.initVals, values.destVals,
                    values.killEntityWhenDone);
    tween.extra_data = values.extra_data;
    tween.skip_condition = line.skip_condition;
    // Must come before the push, which takes the tween as it then stands, with its extra data,
    // skip condition and loop settings all filled in.
    CTweenHelper::ApplyLoopConfig(tween);
    return ctrl.PushTween(tween);
}

// Reads the whole line before it touches an object, so a bad number leaves all objects unchanged.
// Each object is then handled in two passes: the first works out every axis and the total
// distance, the second pushes the tweens.
CommandResult HandleTweenAxes(const ParseInfo& info, std::initializer_list<TweenType> types)
{
    std::span<const std::wstring> tokens(info.tokens);
    TweenLine line;
    // Has to be read first: it takes the trailing option words off the view, and only after that
    // is the last token the place to look for a method.
    line.skip_condition = CTweenHelper::getSkipConditionFromToken(tokens);
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);

    // Token 0 is the command word and the objects follow it. In {move, obj, 10, 20, 500} the
    // objects take one token, so the values start at 2 and the duration is read at 4.
    const int32_t first = objs.token_count + 1;
    std::vector<float> given;
    for (int32_t i = first; i < first + static_cast<int32_t>(types.size()); ++i) {
        // The bound is that of the shortened view, so an option word cannot pass for a value. The
        // index also fits info.tokens, because tokens were taken off only at the end.
        if (static_cast<size_t>(i) >= tokens.size() || !NHelper::checkArgsAreNumbers(info.tokens, {i}))
            return CommandResult::error_invalid_input;
        given.push_back(static_cast<float>(TokenToDouble(tokens[static_cast<size_t>(i)])));
    }

    const CTweenHelper::DurationToken read =
        CTweenHelper::getDurationFromToken(tokens, first + static_cast<int32_t>(types.size()));
    // One method serves all axes, so MoveX stands in for whichever types were asked for.
    line.method = CTweenHelper::getTweenMethodFromToken(tokens.back(), read.duration, TweenType::MoveX);
    // A command word that ends in 2 takes its values as changes from the current ones, any other
    // word as destinations.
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
            // A type without a current value adds nothing to the distance, and its destination is
            // not indexed.
            if (!axis.initVals.empty()) {
                const double difference = static_cast<double>(axis.destVals[0]) - axis.initVals[0];
                squares += difference * difference;
            }
            axes.push_back(std::move(axis));
        }

        // All axes share one time, so any method may go with a speed. A speed of 0 would never
        // arrive (and hold a '.' line for ever): it is an instant change instead.
        TweenInfo::Duration duration = read.duration;
        // A speed becomes a time through the straight-line distance. For 300 in x and 400 in y at
        // 250 units per second, the root of 90000 + 160000 is 500, and 500 / 250 * 1000 gives 2000
        // ms for each axis.
        if (duration.type == TweenInfo::DurationType::unit_per_sec) {
            duration.time = duration.time > 0.0 ? std::sqrt(squares) / duration.time * 1000.0 : 0.0;
            duration.type = TweenInfo::DurationType::total_time_ms;
        }
        // Can only start once the distance over all axes is known. The answer of each push is not
        // looked at, so a tween that is turned down does not hold back the other axes or objects.
        for (ObjTween& axis : axes) {
            axis.duration = duration;
            PushObjTween(*obj, *ctrl, line, axis);
        }
    }
    return CommandResult::success;
}

namespace {

// What the rotations and zooms read before their values. The view points into the line's own
// tokens, so this must not outlive the ParseInfo it was read from.
struct MoveCmdStart {
    TweenLine line;
    CTweenHelper::TweenObjs objs;
    // The view left after the trailing option words.
    std::span<const std::wstring> tokens;
};

// The skip condition comes first because it shortens the view, and the objects are then read from
// what is left.
MoveCmdStart MoveCmdReadStart(const ParseInfo& info)
{
    MoveCmdStart start;
    start.tokens = std::span<const std::wstring>(info.tokens);
    start.line.skip_condition = CTweenHelper::getSkipConditionFromToken(start.tokens);
    start.objs = CTweenHelper::getTweenObjsFromTokens(start.tokens, false);
    return start;
}

// Answers false for a position past the end, so callers may probe for optional percentages. Asking
// info.tokens with the view's index works because only trailing tokens were cut off.
bool MoveCmdIsPercent(const MoveCmdStart& start, const ParseInfo& info, int32_t index)
{
    return static_cast<size_t>(index) < start.tokens.size() && NHelper::checkArgsAreScaleTokens(info.tokens, {index});
}

// Indexes without a check, so call it only after MoveCmdIsPercent has said yes for the same
// position.
float MoveCmdPercent(const MoveCmdStart& start, int32_t index)
{
    return NHelper::getScaleFromScaleToken(start.tokens[static_cast<size_t>(index)]);
}

// Reads the duration at its position and the method from the last token, then pushes one tween
// per object and type to the given values (added to the current ones for a '2' command).
CommandResult MoveCmdPushValues(const ParseInfo& info, MoveCmdStart& start, int32_t duration_index,
                                 const std::vector<TweenType>& types, const std::vector<float>& values)
{
    const CTweenHelper::DurationToken read = CTweenHelper::getDurationFromToken(start.tokens, duration_index);
    // There must be at least one type, and the first one stands for all of them when the method is
    // read.
    start.line.method = CTweenHelper::getTweenMethodFromToken(start.tokens.back(), read.duration, types.front());
    const bool relative = NHelper::checkStringEndsInTwo(info.tokens[0]);
    for (const std::shared_ptr<NObj>& obj : start.objs.objs) {
        CTweenCtrl* ctrl = TakeObjTweenCtrl(*obj);
        if (!ctrl)
            continue;
        for (size_t i = 0; i < types.size(); ++i) {
            ObjTween tween;
            tween.type = types[i];
            // A speed is passed on as it was read, so types with different distances to cover can
            // finish at different times.
            tween.duration = read.duration;
            tween.initVals = CTweenHelper::getInitVals(*obj, types[i]);
            // Value i belongs to type i, so callers must give as many values as types.
            tween.destVals = CTweenHelper::setTweenDestVals(tween.initVals, {values[i]}, relative);
            PushObjTween(*obj, *ctrl, start.line, tween);
        }
    }
    return CommandResult::success;
}

}  // namespace

// In {rotate, obj, 90, 500} the angle is token 2 and the duration token 3. A missing or
// non-numeric angle ends the command before an object is touched.
CommandResult HandleRotate(const ParseInfo& info, TweenType type)
{
    MoveCmdStart start = MoveCmdReadStart(info);
    const int32_t value = start.objs.token_count + 1;
    if (static_cast<size_t>(value) >= start.tokens.size() || !NHelper::checkArgsAreNumbers(info.tokens, {value}))
        return CommandResult::error_invalid_input;
    const auto angle = static_cast<float>(TokenToDouble(start.tokens[static_cast<size_t>(value)]));
    return MoveCmdPushValues(info, start, value + 1, {type}, {angle});
}

// Follows the same layout as HandleRotate, but the value has to be a percent token; a plain number
// is judged by the scale check alone and not read as a factor here.
CommandResult HandleZoomAxis(const ParseInfo& info, TweenType type)
{
    MoveCmdStart start = MoveCmdReadStart(info);
    const int32_t value = start.objs.token_count + 1;
    if (!MoveCmdIsPercent(start, info, value))
        return CommandResult::error_invalid_input;
    return MoveCmdPushValues(info, start, value + 1, {type}, {MoveCmdPercent(start, value)});
}

}  // namespace zav::CmdHandlers

namespace zav::NCommands {

CommandResult Execute_move(const ParseInfo& info)
{
    return CmdHandlers::HandleTweenAxes(info, {TweenType::MoveX, TweenType::MoveY});
}

// With a speed the depth counts towards the distance as well, so the same x and y take longer when
// z moves too.
CommandResult Execute_movexyz(const ParseInfo& info)
{
    return CmdHandlers::HandleTweenAxes(info, {TweenType::MoveX, TweenType::MoveY, TweenType::MoveZ});
}

// The third value is a layer, which is tweened and measured against a speed like the other two
// axes.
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

// Does exactly what mover does; the two words share one body.
CommandResult Execute_layer(const ParseInfo& info)
{
    return CmdHandlers::HandleTweenAxes(info, {TweenType::MoveLayer});
}

}  // namespace zav::NCommands

namespace zav::NCommands {

// A rotation without a named axis turns about z, so this and rotatez are the same.
CommandResult Execute_rotate(const ParseInfo& info) { return CmdHandlers::HandleRotate(info, TweenType::RotateZ); }

CommandResult Execute_rotatex(const ParseInfo& info) { return CmdHandlers::HandleRotate(info, TweenType::RotateX); }

CommandResult Execute_rotatey(const ParseInfo& info) { return CmdHandlers::HandleRotate(info, TweenType::RotateY); }

CommandResult Execute_rotatez(const ParseInfo& info) { return CmdHandlers::HandleRotate(info, TweenType::RotateZ); }

CommandResult Execute_zoomx(const ParseInfo& info) { return CmdHandlers::HandleZoomAxis(info, TweenType::ZoomX); }

CommandResult Execute_zoomy(const ParseInfo& info) { return CmdHandlers::HandleZoomAxis(info, TweenType::ZoomY); }

CommandResult Execute_zoomz(const ParseInfo& info) { return CmdHandlers::HandleZoomAxis(info, TweenType::ZoomZ); }

// One percentage zooms all three axes; two zoom x and y and leave z; three zoom each axis.
CommandResult Execute_zoom(const ParseInfo& info)
{
    CmdHandlers::MoveCmdStart start = CmdHandlers::MoveCmdReadStart(info);
    // The number of percentages moves the duration. With one object token this is 2, and the
    // duration is then read at 3, 4 or 5 after one, two or three percentages.
    const int32_t first = start.objs.token_count + 1;
    if (!CmdHandlers::MoveCmdIsPercent(start, info, first))
        return CommandResult::error_invalid_input;
    const float x = CmdHandlers::MoveCmdPercent(start, first);
    // Already complete for a single percentage; the branches below replace entries only when more
    // are given.
    std::vector<float> values{x, x, x};
    int32_t duration = first + 1;
    // The third percentage is looked for only if there is a second, so the percentages must stand
    // side by side.
    if (CmdHandlers::MoveCmdIsPercent(start, info, first + 1)) {
        values[1] = CmdHandlers::MoveCmdPercent(start, first + 1);
        // The marker stands in for a value. A z tween is still pushed with the other two, and a
        // third percentage replaces the marker.
        values[2] = CTweenHelper::kLeaveAlone;
        duration = first + 2;
        if (CmdHandlers::MoveCmdIsPercent(start, info, first + 2)) {
            values[2] = CmdHandlers::MoveCmdPercent(start, first + 2);
            duration = first + 3;
        }
    }
    return CmdHandlers::MoveCmdPushValues(info, start, duration, {TweenType::ZoomX, TweenType::ZoomY, TweenType::ZoomZ},
                                           values);
}

}  // namespace zav::NCommands
