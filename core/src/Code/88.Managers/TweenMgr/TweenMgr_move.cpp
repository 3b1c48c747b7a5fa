// The appliers of the movement tweens. They do not move anything yet: such a tween only lets its
// time pass and ends by it.
#include "Code/88.Managers/TweenMgr/TweenMgr.h"

namespace zav {

uint8_t CTweenMgr::applyTween_Move(TweenInfo& /*tweenInfo*/, double /*t*/) { return running; }

uint8_t CTweenMgr::applyTween_LocalMove(TweenInfo& /*tweenInfo*/, double /*t*/, float /*dt*/) { return running; }

uint8_t CTweenMgr::applyTween_TileMove(TweenInfo& /*tweenInfo*/, double /*t*/, double /*dt*/) { return running; }

uint8_t CTweenMgr::applyTween_Speed(TweenInfo& /*tweenInfo*/, double /*t*/, float /*dt*/) { return running; }

uint8_t CTweenMgr::applyTween_Acceleration(TweenInfo& /*tweenInfo*/, double /*t*/, float /*dt*/) { return running; }

uint8_t CTweenMgr::applyTween_Jump(TweenInfo& /*tweenInfo*/, double /*t*/, float /*dt*/) { return running; }

}  // namespace zav
