// The tween manager: the one step routine of every tween (objects' tween controls call it too), the
// interpolation the appliers share, the appliers of each tween type, and a queue of its own for the
// tweens of script variables, run once per update step and once per fixed step.
#pragma once

#include <cstdint>
#include <deque>

#include <pugixml.hpp>

#include "Code/88.Managers/TweenMgr/Tween/TweenInfo.h"
#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class NState_Abstract;

class CTweenMgr : public CoreUtility::Singleton<CTweenMgr> {
public:
    // Result of a step and of every applier.
    enum Result : uint8_t {
        running = 0,
        finished = 1,
        // Finished, and the owner object is to be ended.
        finished_destroy_owner = 2,
    };

    // Where an immovable collider let a moving object stay, and the side it blocked: 0 none, 1 +x,
    // 2 -x, 3 +y, 4 -y, 5 +z, 6 -z (the direction of motion that was stopped).
    struct ImmovableCollisionResult {
        CoreMath::Vector3f position;
        int32_t side = 0;
    };

    CTweenMgr() = default;

    // The queued tweens of each step kind; a second call with a positive delta in one frame runs
    // nothing (the core's frame guard).
    void Update(double delta_ms);
    void Update_Fixed(double delta_ms);
    void RunQueuedTweens(TweenStepKind kind, double delta_ms);

    // One step: time, skipping, the applier, the end and loops, the release of a waiting script.
    uint8_t execTween(TweenInfo& tween, double delta_ms);
    // The applier of the tween's type at tween time t.
    uint8_t applyTween(TweenInfo& tween, double t, double delta_ms);
    // One channel at time t. A start or end of the smallest normal float keeps the current value;
    // Linear (but for rotations) never moves back past the current value nor beyond the end.
    static double GetTweenValue(const TweenInfo& tween, double t, float current, double start, double end,
                                double overall_ms);

    // Starts a variable tween: its first step now, the rest from the queue.
    void pushExternalTween(TweenInfo& tween);
    void QueueTween(const TweenInfo& tween);
    const std::deque<TweenInfo>& Queue() const { return _queue; }

    // Appends "CTweenMgr" with one "TweenInfo" per queued tween, front first.
    bool SaveToData(pugi::xml_node& parent);
    // From the parent's "CTweenMgr" child; false when it is missing (the queue stays) or a tween
    // cannot be read (the tweens read so far stay queued).
    bool CreateFromData(const pugi::xml_node& parent);
    bool operator==(const CTweenMgr& other) const { return _queue == other._queue; }

    // ---- Appliers, by tween type ----
    uint8_t applyTween_Colour(TweenInfo& tween, double t, double dt);
    uint8_t applyTween_HSL(TweenInfo& tween, double t, double dt);
    uint8_t applyTween_Rotate(TweenInfo& tween, double t, double dt);
    uint8_t applyTween_Zoom(TweenInfo& tween, double t, double dt);
    uint8_t applyTween_Volume(TweenInfo& tween, double t, double dt);
    uint8_t applyTween_Shader(TweenInfo& tween, double t, double dt);
    uint8_t applyTween_VarChange(TweenInfo& tween, double t);
    uint8_t applyTween_DelayedDestroy(TweenInfo& tween, double t);
    // Movements.
    uint8_t applyTween_Move(TweenInfo& tween, double t);
    uint8_t applyTween_LocalMove(TweenInfo& tween, double t, float dt);
    uint8_t applyTween_TileMove(TweenInfo& tween, double t, double dt);
    uint8_t applyTween_Speed(TweenInfo& tween, double t, float dt);
    uint8_t applyTween_Acceleration(TweenInfo& tween, double t, float dt);
    uint8_t applyTween_Jump(TweenInfo& tween, double t, float dt);

    // Script positions before and after a step of a moving object; where a blocking collider of the
    // object lets it stay. Leaves the object at the last position it tried.
    ImmovableCollisionResult position_xyz_after_any_immovable_collision(NState_Abstract& state,
                                                                      const CoreMath::Vector3f& old_pos,
                                                                      const CoreMath::Vector3f& new_pos,
                                                                      const TweenInfo& tween);
    // Pushes the position back by the offset on the blocked axis when the movement runs into that
    // side; side 0 when it does not.
    static ImmovableCollisionResult ApplyCollisionSideOffset(CoreMath::Vector3f position,
                                                             const CoreMath::Vector3f& movement, int32_t side,
                                                             float offset);

private:
    // Ends a finished tile walk on its last cell and runs the walk's command.
    static void FinishTileWalk(const TweenInfo& tween);

    std::deque<TweenInfo> _queue;
    // The update and fixed-update frames last run; a new manager starts fresh.
    int32_t _core_frame_id = -1;
    int32_t _core_fixed_frame_id = -1;
};

}  // namespace zav
