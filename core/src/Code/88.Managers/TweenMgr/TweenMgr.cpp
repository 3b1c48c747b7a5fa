/*
 * Steps tweens and turns elapsed time into values. Both update calls go through a frame guard to
 * one queue pass, which steps the tweens of its kind and keeps those still running. A step counts
 * time, handles skipping, hands the tween to the applier for its type and then settles the ending:
 * a tile walk gets its last cell, a waiting script is released, and the result tells the caller
 * whether to end the owner. A pushed tween must name a script variable and takes its first step
 * before it is queued.
 */
#include "Code/88.Managers/TweenMgr/TweenMgr.h"

#include <algorithm>
#include <limits>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/LineTrackHelper.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/TweenMgr/Easing.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// A start or end value that marks a channel the tween leaves alone.
constexpr double kLeaveAlone = std::numeric_limits<float>::min();

// Compares exactly, without tolerance. Sizes are tested first because std::equal reads as many end
// values as there are start values.
bool AllValuesEqual(const TweenInfo& tween)
{
    return tween.initVals.size() == tween.destVals.size() &&
           std::equal(tween.initVals.begin(), tween.initVals.end(), tween.destVals.begin());
}

bool IsRotation(TweenType type)
{
    return type == TweenType::RotateX || type == TweenType::RotateY || type == TweenType::RotateZ;
}

}  // namespace

void CTweenMgr::Update(double delta_ms)
{
    const CoreVariables& corevars = CoreHelper::CoreVars();
    // Only a positive delta is refused twice in a frame; a zero delta may run again, since it
    // advances no time.
    if (delta_ms > 0 && corevars.check_frame_ids && _core_frame_id == corevars.core_update_frame_id) {
        CHECK(_core_frame_id != corevars.core_update_frame_id);
        return;
    }
    _core_frame_id = corevars.core_update_frame_id;
    RunQueuedTweens(TweenStepKind::normal, delta_ms);
}

void CTweenMgr::Update_Fixed(double delta_ms)
{
    const CoreVariables& corevars = CoreHelper::CoreVars();
    if (corevars.check_frame_ids) {
        // Unlike the normal update, this guard refuses a repeated zero delta too. Negative ids are
        // turned away first, so the initial -1 never passes for a frame already run.
        if (corevars.core_fixedupdate_frame_id < 0) {
            CHECK(corevars.core_fixedupdate_frame_id >= 0);
            return;
        }
        if (_core_fixed_frame_id == corevars.core_fixedupdate_frame_id) {
            CHECK(_core_fixed_frame_id != corevars.core_fixedupdate_frame_id);
            return;
        }
    }
    _core_fixed_frame_id = corevars.core_fixedupdate_frame_id;
    RunQueuedTweens(TweenStepKind::fixed, delta_ms);
}

void CTweenMgr::RunQueuedTweens(TweenStepKind kind, double delta_ms)
{
    if (!LineTrackHelper::IsGameplayMode())
        _queue.clear();
    // A tween queued by a step of this pass is taken by the same pass.
    std::deque<TweenInfo> keep;
    while (!_queue.empty()) {
        // Copied out and removed before its step, so the step may append to the queue. A tween
        // still running goes to the other list, which keeps it to one step per pass.
        TweenInfo tween = _queue.front();
        _queue.pop_front();
        if (tween.IsFixedStep() != (kind == TweenStepKind::fixed)) {
            keep.push_back(std::move(tween));
            continue;
        }
        // A variable tween has no owner to end.
        if (execTween(tween, delta_ms) == running)
            keep.push_back(std::move(tween));
    }
    _queue = std::move(keep);
}

uint8_t CTweenMgr::execTween(TweenInfo& tweenInfo, double delta_ms)
{
    if (const std::wstring* name = std::get_if<std::wstring>(&tweenInfo.target)) {
        if (name->empty()) {
            CHECK(!std::get<std::wstring>(tweenInfo.target).empty());
            return finished;
        }
    } else if (NObj* const* obj = std::get_if<NObj*>(&tweenInfo.target)) {
        if (!*obj) {
            CHECK(std::get<NObj*>(tweenInfo.target) != nullptr);
            return finished;
        }
    } else {
        return finished;
    }

    // Held before any time is counted, so an untimed tween resumes in play mode with the passed
    // time it had.
    if (tweenInfo.duration.type == TweenInfo::DurationType::untimed && !LineTrackHelper::IsGameplayMode())
        return running;

    // A new tween counts at most 1 ms of its first frame, unless it took over from another.
    if (tweenInfo.passed_ms != 0.0 || tweenInfo.replaced_previous)
        tweenInfo.passed_ms += delta_ms;
    else if (delta_ms > 0.0)
        tweenInfo.passed_ms += std::min(delta_ms, 1.0);

    const bool skip = tweenInfo.ShouldSkipToEnd();
    const double overall_f = static_cast<float>(tweenInfo.duration_overall_ms);
    double real_ms = skip ? overall_f : tweenInfo.passed_ms;

    uint8_t applied = running;
    bool done = false;
    // Equal start and end values finish the tween at once, whatever its duration, without calling
    // the applier. Empty lists would compare equal too, so they are excluded, as is a tween that
    // must run its time before its owner ends.
    if (!tweenInfo.initVals.empty() && !tweenInfo.killEntityWhenDone && AllValuesEqual(tweenInfo)) {
        done = true;
    } else if (!skip) {
        applied = applyTween(tweenInfo, tweenInfo.passed_ms, delta_ms);
        done = tweenInfo.IsFinished(real_ms);
    } else if (tweenInfo.tween_play_type == 0) {
        applied = applyTween(tweenInfo, overall_f, overall_f);
        done = tweenInfo.IsFinished(real_ms);
    } else if (tweenInfo.tween_reps_dest < 0) {
        // An endless loop holds still while text is skipped.
        tweenInfo.passed_ms = 0.0;
        // With passed time back at zero, the first step after the skip counts at most 1 ms again,
        // unless the tween replaced another.
        return running;
    } else if (tweenInfo.tween_play_type == 2) {
        // Nothing is applied for this play type, so the values stay as the last step left them;
        // play type 1 below applies its end time instead.
        done = true;
    } else if (tweenInfo.tween_play_type == 1) {
        applied = applyTween(tweenInfo, tweenInfo.duration_overall_ms, tweenInfo.duration_overall_ms);
        done = true;
    } else {
        CHECK(false, fmt::format(L"invalid configuration. tween_play_type: {}", tweenInfo.tween_play_type));
        done = true;
    }
    // An applier can end the tween before its time, as a movement stopped by a collider does, so
    // its result counts as well as the clock.
    if (!done && applied == running)
        return running;

    const std::wstring name = tweenInfo.GetTargetName();
    ZAV_LOG(L"[CTweenMgr::execTween] fin. name:{}, wanted-duration:{}ms, real-duration:{}ms, triggerLine:{} "
            L"(tweenType:{})",
            name, tweenInfo.duration_overall_ms, real_ms, tweenInfo.trigger_line,
            static_cast<int>(tweenInfo.tweenType));

    // Done before the release below, so the walk is settled and its command has been called when a
    // waiting script goes on.
    if (tweenInfo.tweenType == TweenType::TileMoveX || tweenInfo.tweenType == TweenType::TileMoveY)
        FinishTileWalk(tweenInfo);

    if (CTweenHelper::release_parser_sync_cmd_state_if_needed(tweenInfo))
        ZAV_LOG(L"[CTweenMgr::execTween] SYNC_EXEC COMPLETE. name: '{}', duration: {}ms", name, real_ms);

    // The owner is only reported here, not ended; the caller has to act on the result.
    return applied == finished_destroy_owner || tweenInfo.killEntityWhenDone ? finished_destroy_owner : finished;
}

void CTweenMgr::FinishTileWalk(const TweenInfo& tween)
{
    NObj* const* obj = std::get_if<NObj*>(&tween.target);
    if (!obj || !*obj)
        return;
    CTileConfiguration* tiles =
        (*obj)->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTileConfiguration>();
    if (!tiles)
        return;
    // A step takes at most one cell off the route, so a fast or skipped walk can end with cells
    // left; the last of them becomes the current one.
    if (!tiles->_destination_route.empty()) {
        tiles->SetCurrentTile(tiles->_destination_route.back());
        tiles->_destination_route.clear();
    }
    tiles->ExecuteCommandAfterMovement();
}

uint8_t CTweenMgr::applyTween(TweenInfo& tweenInfo, double t, double delta_ms)
{
    if (tweenInfo.initVals.size() != tweenInfo.destVals.size()) {
        CHECK(tweenInfo.initVals.size() == tweenInfo.destVals.size());
        return finished;
    }
    // No value is touched, but execTween goes on counting time, so the tween still lasts its
    // duration.
    if (tweenInfo.method == TweenMethod::NoApply)
        return running;

    const auto dt = static_cast<float>(delta_ms);
    switch (tweenInfo.tweenType) {
        case TweenType::Colour:
            return applyTween_Colour(tweenInfo, t, delta_ms);
        case TweenType::HSL:
            return applyTween_HSL(tweenInfo, t, delta_ms);
        case TweenType::SpeedX:
        case TweenType::SpeedY:
        case TweenType::SpeedZ:
            return applyTween_Speed(tweenInfo, t, dt);
        case TweenType::AccelerationX:
        case TweenType::AccelerationY:
        case TweenType::AccelerationZ:
            return applyTween_Acceleration(tweenInfo, t, dt);
        case TweenType::MoveX:
        case TweenType::MoveY:
        case TweenType::MoveZ:
        case TweenType::MoveLayer:
            return applyTween_Move(tweenInfo, t);
        case TweenType::LocalMoveX:
        case TweenType::LocalMoveY:
        case TweenType::LocalMoveZ:
            return applyTween_LocalMove(tweenInfo, t, dt);
        case TweenType::TileMoveX:
        case TweenType::TileMoveY:
            return applyTween_TileMove(tweenInfo, t, delta_ms);
        case TweenType::RotateX:
        case TweenType::RotateY:
        case TweenType::RotateZ:
            return applyTween_Rotate(tweenInfo, t, delta_ms);
        case TweenType::ZoomX:
        case TweenType::ZoomY:
        case TweenType::ZoomZ:
            return applyTween_Zoom(tweenInfo, t, delta_ms);
        case TweenType::Volume:
            return applyTween_Volume(tweenInfo, t, delta_ms);
        case TweenType::VarChange:
            return applyTween_VarChange(tweenInfo, t);
        case TweenType::Shader:
            return applyTween_Shader(tweenInfo, t, delta_ms);
        case TweenType::DelayedDestroy:
            return applyTween_DelayedDestroy(tweenInfo, t);
        case TweenType::Jump:
            return applyTween_Jump(tweenInfo, t, dt);
        case TweenType::None:
            return running;
        default:
            CHECK(false);
            return running;
    }
}

double CTweenMgr::GetTweenValue(const TweenInfo& tweenInfo, double t, float current, double start, double end,
                                double overall_ms)
{
    if (start == kLeaveAlone || end == kLeaveAlone)
        return current;
    // Returning the end itself avoids rounding at the finish, and a zero duration never reaches
    // the division below.
    if (overall_ms <= 0.0 || t >= overall_ms)
        return end;
    const double progress = t / overall_ms;
    const double difference = end - start;
    if (tweenInfo.method == TweenMethod::Linear && !IsRotation(tweenInfo.tweenType)) {
        // From 0 to 100 at 250 of 1000 ms this gives 25. With the current value already at 40 the
        // result is 40; with it at 10 the result is 25.
        const double v = start + difference * ClampToOne(progress);
        // Never back past where something else moved the value, never beyond the end.
        if (end > start)
            return std::min(end, std::max(static_cast<double>(current), v));
        // The mirror for a falling value: from 100 to 0 with 75 computed and 60 current, the
        // result is 60. Equal start and end also land here and give the end.
        return std::max(end, std::min(static_cast<double>(current), v));
    }
    // Neither the current value nor the end limits this, so a curve that overshoots can leave the
    // range for a while.
    return start + difference * Ease(progress, tweenInfo.method);
}

void CTweenMgr::pushExternalTween(TweenInfo& tween)
{
    if (!std::holds_alternative<std::wstring>(tween.target) || std::get<std::wstring>(tween.target).empty()) {
        CHECK(std::holds_alternative<std::wstring>(tween.target) && !std::get<std::wstring>(tween.target).empty());
        return;
    }
    // Bound before the first step, because that step may already finish the tween and release the
    // script waiting on it.
    tween.BindSourceParser();
    // With no time passed a fresh tween applies its start values (its end values when skipped).
    if (execTween(tween, 0.0) == running)
        QueueTween(tween);
}

void CTweenMgr::QueueTween(const TweenInfo& tween) { _queue.push_back(tween); }

}  // namespace zav
