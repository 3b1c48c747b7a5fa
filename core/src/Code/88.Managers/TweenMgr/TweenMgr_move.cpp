// The appliers of the movement tweens: moves to a point, moves along the object's own turned axes,
// and the speeds, accelerations and jumps of play mode, with the rule that stops them at immovable
// colliders. All work in the object's script position (the point its create origin names).
#include <cmath>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/LineTrackHelper.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
#include "Code/81.Components/Collider/Collider.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/TweenMgr/TweenApply.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

using CoreMath::Vector3f;

// The tween's object state and transform; no transform (the tween ends) without either.
struct MovementSubject {
    // Also set when only the transform is missing, so callers test the transform first.
    NState_Abstract* state = nullptr;
    CTransform* transform = nullptr;
};

MovementSubject MovementSubjectOf(const TweenInfo& tweenInfo, NStateGetMethod method)
{
    NObj* obj = TweenApply::Target(tweenInfo);
    if (!obj)
        return {};
    NState_Abstract& state = obj->GetAbstractState(method);
    return {&state, state.TryGetComponent<CTransform>()};
}

// The object of a play-mode speed or acceleration, when the tween holds its one destination value
// and the extra data the applier keeps; no transform (the tween ends) otherwise.
MovementSubject PlayModeSubject(const TweenInfo& tweenInfo, size_t extraCount)
{
    const MovementSubject subject = MovementSubjectOf(tweenInfo, NStateGetMethod::PUSH);
    if (!subject.transform)
        return {};
    // applyTween has already matched the lengths of both lists, so one end value also means one
    // start value for the callers that read initVals[0].
    if (tweenInfo.destVals.size() != 1) {
        CHECK(tweenInfo.destVals.size() == 1);
        return {};
    }
    if (tweenInfo.extra_data.size() != extraCount) {
        CHECK(tweenInfo.extra_data.size() == extraCount);
        return {};
    }
    return subject;
}

// One step of a play-mode motion: the object moved by the offset along the axis, then the rule of
// its immovable colliders; the caller settles where the object ends.
struct AxisStep {
    Vector3f old_pos;
    Vector3f new_pos;
    CTweenMgr::ImmovableCollisionResult blocked;
};

// Returns with the object wherever the collider check left it, at the one-unit probe or at the
// full step, so each caller must set the final position itself.
AxisStep StepAlong(CTweenMgr& tweens, const MovementSubject& subject, int axis, float offset, const TweenInfo& tween)
{
    AxisStep step;
    step.old_pos = subject.transform->GetCreateOriginPos();
    step.new_pos = step.old_pos;
    TweenApply::Component(step.new_pos, axis) += offset;
    subject.transform->SetCreateOriginPos(step.new_pos);
    step.blocked =
        tweens.position_xyz_after_any_immovable_collision(*subject.state, step.old_pos, step.new_pos, tween);
    return step;
}

// The side code that blocks motion along the axis in the direction of the sign (1/2 x, 3/4 y, 5/6 z).
bool MovementSideBlocks(int32_t side, int axis, double sign)
{
    // For y (axis 1), motion in the positive direction meets side 3 and motion in the negative
    // direction side 4; a zero sign matches no side.
    if (sign > 0)
        return side == axis * 2 + 1;
    if (sign < 0)
        return side == axis * 2 + 2;
    return false;
}

// The current entity set's cursor object; null without a core state (tests of bare scenes).
NCursor* CurrentCursor()
{
    if (!CoreHelper::SysVars_Exists())
        return nullptr;
    return CoreHelper::Entities().pMouseCursor.get();
}

}  // namespace

// Sets one axis from the tween time, so the object follows the curve however long each step is,
// then lets a blocking child collider push it back. Only a block against the way the object really
// moved ends the tween.
uint8_t CTweenMgr::applyTween_Move(TweenInfo& tweenInfo, double t)
{
    const MovementSubject subject = MovementSubjectOf(tweenInfo, NStateGetMethod::GET);
    if (!subject.transform)
        return finished;
    NState_Abstract& state = *subject.state;
    CTransform* transform = subject.transform;
    if (tweenInfo.initVals.empty() || tweenInfo.destVals.empty()) {
        CHECK(!tweenInfo.initVals.empty() && !tweenInfo.destVals.empty());
        return finished;
    }

    const Vector3f old_pos = transform->GetCreateOriginPos();
    Vector3f new_pos = old_pos;
    int axis = 0;
    switch (tweenInfo.tweenType) {
        case TweenType::MoveX:
        case TweenType::MoveY:
        case TweenType::MoveZ:
            axis = TweenApply::AxisOf(tweenInfo.tweenType, TweenType::MoveX);
            TweenApply::Component(new_pos, axis) =
                TweenApply::ChannelValue(tweenInfo, t, TweenApply::Component(new_pos, axis), 0);
            break;
        case TweenType::MoveLayer: {
            axis = 2;
            // The tween counts in layers and the transform in z, so the current z is converted for
            // the interpolation and the result converted back.
            const float layer =
                TweenApply::ChannelValue(tweenInfo, t, old_pos.z() * CTransform::get_z_to_layer_multiplier(), 0);
            new_pos.z() = layer * CTransform::get_layer_to_z_multiplier();
            break;
        }
        default:
            CHECK(false, fmt::format(L"invalid tween type: '{}'", static_cast<int>(tweenInfo.tweenType)));
            return finished;
    }

    transform->SetCreateOriginPos(new_pos);
    const ImmovableCollisionResult blocked =
        position_xyz_after_any_immovable_collision(state, old_pos, new_pos, tweenInfo);
    // Taken from the two positions, not from the tween's values: a step that changed nothing gives
    // 0 and does not end the tween, and for layers the sign is that of z.
    const double moved = static_cast<double>(TweenApply::Component(new_pos, axis)) -
                         TweenApply::Component(old_pos, axis);
    // The check may have left the object at its probe position, one unit from the start; this puts
    // it where the result says.
    transform->SetCreateOriginPos(blocked.position);
    // The system pointer follows a moved cursor object.
    if (NCursor* cursor = CurrentCursor(); cursor && cursor == TweenApply::Target(tweenInfo))
        cursor->SyncMousePosition();
    return MovementSideBlocks(blocked.side, axis, moved) ? finished : running;
}

// Moves by the step's time instead of towards a point, so the tween time is unused and the start
// values are not read. A block ends the tween only if the local axis, once turned into the scene,
// runs into it.
uint8_t CTweenMgr::applyTween_LocalMove(TweenInfo& tweenInfo, double /*t*/, float dt)
{
    const MovementSubject subject = MovementSubjectOf(tweenInfo, NStateGetMethod::GET);
    if (!subject.transform)
        return finished;
    NState_Abstract& state = *subject.state;
    CTransform* transform = subject.transform;
    if (tweenInfo.destVals.empty()) {
        CHECK(!tweenInfo.destVals.empty());
        return finished;
    }

    const float value = tweenInfo.destVals[0];
    double step = 0.0;
    if (tweenInfo.duration.type == TweenInfo::DurationType::untimed) {
        // Here the value is a speed in units per second: 50 over 16 ms gives 0.8.
        step = dt / 1000.0 * value;
    } else {
        // Even steps whatever the easing; the whole distance at once when there is no time.
        const double share = tweenInfo.duration_overall_ms > 0.0 ? dt / tweenInfo.duration_overall_ms : 1.0;
        // A value of 200 over 800 ms gives 4 in a 16 ms step.
        step = share * value;
    }

    const Vector3f old_pos = transform->GetCreateOriginPos();
    const int axis = TweenApply::AxisOf(tweenInfo.tweenType, TweenType::LocalMoveX);
    Vector3f local{0.0f, 0.0f, 0.0f};
    TweenApply::Component(local, axis) = static_cast<float>(step);
    transform->MoveLocalXYR(local.x(), local.y(), local.z());

    Vector3f unit{0.0f, 0.0f, 0.0f};
    // The sign of the value gives the heading even when the step itself is zero.
    TweenApply::Component(unit, axis) = value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f;
    const Vector3f direction = transform->RotatedPointToWorld(unit, {0.0f, 0.0f, 0.0f});

    // Read back from the transform, because a turned object spreads its local step over several
    // scene axes.
    const Vector3f new_pos = transform->GetCreateOriginPos();
    const ImmovableCollisionResult blocked =
        position_xyz_after_any_immovable_collision(state, old_pos, new_pos, tweenInfo);
    bool ended = false;
    // For the same reason every scene axis of the heading is tried against the blocked side.
    for (int i = 0; i < 3 && !ended; ++i)
        ended = MovementSideBlocks(blocked.side, i, TweenApply::Component(direction, i));
    // A side that the heading does not run into is ignored, and the full step stands.
    transform->SetCreateOriginPos(ended ? blocked.position : new_pos);
    return ended ? finished : running;
}

// Slides the object's top left along one axis and ticks off route cells as it nears them. It does
// not consult the collider rule, and past its opening checks it returns running; the ending is
// left to execTween, whose FinishTileWalk handles cells still on the route.
uint8_t CTweenMgr::applyTween_TileMove(TweenInfo& tweenInfo, double t, double /*dt*/)
{
    const MovementSubject subject = MovementSubjectOf(tweenInfo, NStateGetMethod::GET);
    if (!subject.transform)
        return finished;
    CTransform* transform = subject.transform;
    if (tweenInfo.initVals.empty() || tweenInfo.destVals.empty()) {
        CHECK(!tweenInfo.initVals.empty() && !tweenInfo.destVals.empty());
        return finished;
    }

    const bool along_x = tweenInfo.tweenType == TweenType::TileMoveX;
    CoreMath::Vector2f top_left = transform->getZavPositionTLXY();
    // A reference into the pair, so writing it changes just the moving axis before both go to the
    // transform.
    float& moved = along_x ? top_left.x() : top_left.y();
    moved = TweenApply::ChannelValue(tweenInfo, t, moved, 0);
    transform->SetXY(top_left.x(), top_left.y());

    // The move is already made; leaving early from here on only skips the counting of cells.
    CTileConfiguration* tiles = subject.state->TryGetComponent<CTileConfiguration>();
    if (!tiles || tiles->_destination_route.empty() || !CPathfinderMgr::Exists())
        return running;
    // While a load rebuilds the scene its walk area is not bound yet: the cell counts from the next
    // step on.
    if (CoreHelper::CoreVars().engineState == EngineState::loading)
        return running;
    CPathfinderMgr& pathfinder = CPathfinderMgr::GetInstance();
    const CoreMath::Vector2i cell = tiles->_destination_route.front();
    // A cell without a pixel position stays at the front of the route and is tried again next
    // step.
    const std::optional<CoreMath::Vector2i> pixel = pathfinder.TileToPixel(cell.x(), cell.y());
    if (!pixel)
        return running;
    // The object stands off its cell's centre by its offset.
    const CoreMath::Vector3f centre = transform->GetLocalCenterXYR();
    // A centre of 110 with an offset of 4 counts as 106; against a cell at 100 the distance is 6.
    const float centre_x = centre.x() - static_cast<float>(tiles->_offset_from_tile_center.x());
    const float centre_y = centre.y() - static_cast<float>(tiles->_offset_from_tile_center.y());
    const CoreMath::Vector2i cell_size = pathfinder.GetCellSize();
    const float distance = along_x ? std::abs(static_cast<float>(pixel->x()) - centre_x)
                                   : std::abs(static_cast<float>(pixel->y()) - centre_y);
    // A quarter of the cell along the moving axis: a width of 32 gives a reach of 8, so a distance
    // of 6 has arrived and one of exactly 8 has not.
    const float reach = static_cast<float>(along_x ? cell_size.x() : cell_size.y()) * 0.25f;
    // One cell a step: the next one counts from the next step on.
    if (distance < reach) {
        tiles->SetCurrentTile(cell);
        tiles->_destination_route.pop_front();
    }
    return running;
}

// Tweens the speed, not the position: each step adds speed times elapsed seconds to wherever the
// object stands now. Outside play mode it waits without moving.
uint8_t CTweenMgr::applyTween_Speed(TweenInfo& tweenInfo, double t, float dt)
{
    if (!LineTrackHelper::IsGameplayMode())
        return running;
    const MovementSubject subject = PlayModeSubject(tweenInfo, 1);
    if (!subject.transform)
        return finished;

    const float speed = TweenApply::ChannelValue(tweenInfo, t, tweenInfo.initVals[0], 0);
    const int axis = TweenApply::AxisOf(tweenInfo.tweenType, TweenType::SpeedX);
    // At a speed of 100, a 16 ms step moves the object by 1.6.
    const AxisStep step = StepAlong(*this, subject, axis, static_cast<float>(dt / 1000.0 * speed), tweenInfo);
    // The sign comes from the speed, not from the distance moved, so even a step of no time ends
    // the tween against a collider already blocking that way.
    const bool ended = MovementSideBlocks(step.blocked.side, axis, speed);
    subject.transform->SetCreateOriginPos(ended ? step.blocked.position : step.new_pos);
    return ended ? finished : running;
}

// Keeps the running speed in extra_data[0] between steps and changes it by the tweened
// acceleration. A block does not finish this tween: it can at most reset the speed, which then
// builds up again from zero.
uint8_t CTweenMgr::applyTween_Acceleration(TweenInfo& tweenInfo, double t, float dt)
{
    if (!LineTrackHelper::IsGameplayMode())
        return running;
    const MovementSubject subject = PlayModeSubject(tweenInfo, 3);
    if (!subject.transform)
        return finished;

    const float acceleration = TweenApply::ChannelValue(tweenInfo, t, tweenInfo.initVals[0], 0);
    const float seconds = dt / 1000.0f;
    const float before = tweenInfo.extra_data[0];
    const float after = before + acceleration * seconds;
    tweenInfo.extra_data[0] = after;

    const int axis = TweenApply::AxisOf(tweenInfo.tweenType, TweenType::AccelerationX);
    // The offset uses the average of the old and new speed: 100 rising to 200 over half a second
    // moves 75.
    const AxisStep step =
        StepAlong(*this, subject, axis, CTweenHelper::JumpOffset(before, after, seconds), tweenInfo);

    // Either bit of an axis stops the motion against a block on either side of it; z never does.
    const int32_t side = step.blocked.side;
    // A mask of 4 clears the speed on side 3 or 4 but not on side 1. The direction of motion is
    // not consulted, and a block outside the mask leaves the speed as it is.
    const auto mask = static_cast<int32_t>(tweenInfo.extra_data[1]);
    if (((side == 1 || side == 2) && (mask & 3) != 0) || ((side == 3 || side == 4) && (mask & 12) != 0))
        tweenInfo.extra_data[0] = 0.0f;
    // A speed of exactly zero puts the object back where the step began, whether it was cleared
    // above or reached by the sum. Otherwise it takes the pushed position, which is the full step
    // when nothing blocked.
    subject.transform->SetCreateOriginPos(tweenInfo.extra_data[0] != 0.0f ? step.blocked.position : step.old_pos);
    return running;
}

// Moves along y with a speed kept in extra_data[0], which initVals[1] changes by that much per
// second. Neither the tween time nor the easing is read here; two signs in the extra data decide
// what a block does.
uint8_t CTweenMgr::applyTween_Jump(TweenInfo& tweenInfo, double /*t*/, float dt)
{
    if (!LineTrackHelper::IsGameplayMode())
        return running;
    const MovementSubject subject = MovementSubjectOf(tweenInfo, NStateGetMethod::PUSH);
    if (!subject.transform)
        return finished;
    if (tweenInfo.initVals.size() != 2) {
        CHECK(tweenInfo.initVals.size() == 2);
        return finished;
    }
    if (tweenInfo.extra_data.size() != 3) {
        CHECK(tweenInfo.extra_data.size() == 3);
        return finished;
    }

    const float seconds = dt / 1000.0f;
    const float before = tweenInfo.extra_data[0];
    const float after = before + tweenInfo.initVals[1] * seconds;
    tweenInfo.extra_data[0] = after;
    // A speed of -300 with 600 per second added over 100 ms becomes -240, and the average moves
    // the object by -27.
    const float offset = CTweenHelper::JumpOffset(before, after, seconds);

    const AxisStep step = StepAlong(*this, subject, 1, offset, tweenInfo);
    const ImmovableCollisionResult& blocked = step.blocked;
    if (blocked.side == 0) {
        subject.transform->SetCreateOriginPos(step.new_pos);
        return running;
    }

    bool ended = false;
    // Each sign names a direction along y, with zero for none. The end sign finishes the jump on a
    // block that way, while the stop sign only clears the speed; when both match, the end sign
    // wins.
    const float end_sign = tweenInfo.extra_data[1];
    const float stop_sign = tweenInfo.extra_data[2];
    // The blocked side must face the motion: an object moving towards +y is not ended or stopped
    // by side 4.
    if (blocked.side == 4 && offset < 0) {
        if (end_sign < 0)
            ended = true;
        else if (stop_sign < 0)
            tweenInfo.extra_data[0] = 0.0f;
    } else if (blocked.side == 3 && offset > 0) {
        if (end_sign > 0)
            ended = true;
        else if (stop_sign > 0)
            tweenInfo.extra_data[0] = 0.0f;
    }
    // Also reached when neither sign matched: the object takes the pushed position while its speed
    // lives on into the next step.
    subject.transform->SetCreateOriginPos(blocked.position);
    return ended ? finished : running;
}

// Tests two positions, first one unit from the start and then the full step, by really moving the
// object there and asking the collider manager. Callers therefore set the final position
// afterwards. Without a node, a transform, a collider manager or a blocking child, the new
// position comes back unchanged with side 0.
CTweenMgr::ImmovableCollisionResult CTweenMgr::position_xyz_after_any_immovable_collision(
    NState_Abstract& state, const Vector3f& old_pos, const Vector3f& new_pos, const TweenInfo& tween)
{
    // Only the first running collider-rectangle child that prevents entry can block its parent.
    const CNode* node = state.TryGetComponent<CNode>();
    CTransform* transform = state.TryGetComponent<CTransform>();
    if (!node || !transform || !CColliderMgr::Exists())
        return {new_pos, 0};
    NObj* blocker = nullptr;
    CCollider* collider = nullptr;
    for (const std::shared_ptr<NObj>& child_p : node->GetChildren()) {
        if (!child_p) {
            CHECK(child_p);
            continue;
        }
        if (child_p->GetRunState() != NRunState::running || child_p->getNType() != NType::collider_rect)
            continue;
        CCollider* candidate = child_p->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CCollider>();
        if (!candidate || !candidate->prevent_entry)
            continue;
        blocker = child_p.get();
        collider = candidate;
        break;
    }
    if (!blocker)
        return {new_pos, 0};

    CColliderMgr& colliders = CColliderMgr::GetInstance();
    const Vector3f movement{new_pos.x() - old_pos.x(), new_pos.y() - old_pos.y(), new_pos.z() - old_pos.z()};
    const auto sign = [](float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; };
    // A blocker just beyond the start stops the object even when one long step would carry it past.
    if (movement.x() != 0.0f || movement.y() != 0.0f || movement.z() != 0.0f) {
        // From x 10 to 60 the probe stands at 11; for a step to only 10.3 it also stands at 11,
        // beyond the target.
        const Vector3f probe{old_pos.x() + sign(movement.x()), old_pos.y() + sign(movement.y()),
                             old_pos.z() + sign(movement.z())};
        transform->SetCreateOriginPos(probe);
        const CColliderMgr::ImmovableBlock block =
            colliders.GetImmovableBlockDirection(blocker->getName(), *collider, tween.screenspace_name);
        if (block.side != 0) {
            const ImmovableCollisionResult pushed = ApplyCollisionSideOffset(probe, movement, block.side, block.offset);
            // A block at the probe counts only when the movement runs into it; a side merely
            // touched while moving along another axis falls through to the test of the full step.
            if (pushed.side != 0)
                return pushed;
        }
    }
    transform->SetCreateOriginPos(new_pos);
    const CColliderMgr::ImmovableBlock block =
        colliders.GetImmovableBlockDirection(blocker->getName(), *collider, tween.screenspace_name);
    // The side is reported as found, even when the movement does not run into it and the position
    // stays unpushed. Callers judge the direction themselves, and the acceleration applier relies
    // on seeing either side of an axis.
    if (block.side != 0)
        return {ApplyCollisionSideOffset(new_pos, movement, block.side, block.offset).position, block.side};
    return {new_pos, 0};
}

CTweenMgr::ImmovableCollisionResult CTweenMgr::ApplyCollisionSideOffset(Vector3f position, const Vector3f& movement,
                                                                        int32_t side, float offset)
{
    // Without movement there is no direction to test, so the position stays and the side is passed
    // on, which still shows the contact.
    if (movement.x() == 0.0f && movement.y() == 0.0f && movement.z() == 0.0f)
        return {position, side};
    // Moving towards +x at 11, side 1 with an offset of -1 gives 10. Moving towards -x, the same
    // block leaves 11 and the side becomes 0. At most one axis is corrected.
    if ((side == 1 && movement.x() > 0) || (side == 2 && movement.x() < 0))
        position.x() += offset;
    else if ((side == 3 && movement.y() > 0) || (side == 4 && movement.y() < 0))
        position.y() += offset;
    else if ((side == 5 && movement.z() > 0) || (side == 6 && movement.z() < 0))
        position.z() += offset;
    else
        side = 0;
    return {position, side};
}

}  // namespace zav
