// The shared bodies of the tween commands: the per-object step every tween command ends with, and
// the bodies that several command words share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"

namespace zav {
class NObj;
class CTweenCtrl;
}  // namespace zav

namespace zav::CmdHandlers {

// What a tween line read once for all of its objects.
struct TweenLine {
    int32_t skip_condition = 0;
    CTweenHelper::MethodToken method;
    // The camera swaps a default method for its own; off where a command fixes the method.
    bool resolve_method = true;
};

// One tween a command pushes onto one object.
struct ObjTween {
    TweenType type = TweenType::None;
    TweenInfo::Duration duration;
    std::vector<float> initVals;
    std::vector<float> destVals;
    std::vector<float> extra_data;
    bool killEntityWhenDone = false;
};

// The object's tween control on its record for the current line (a new history entry); null, and
// the object is to be skipped, without a CTweenCtrl or, when asked for, without a CTransform.
CTweenCtrl* TakeObjTweenCtrl(NObj& obj, bool needs_transform = true);

// Builds the tween for the object, gives it the line's skip condition and the loop settings of a
// wrapping loop command, and pushes it; PushTween's answer.
bool PushObjTween(NObj& obj, CTweenCtrl& ctrl, const TweenLine& line, const ObjTween& values);

// The move commands: one tween per object and axis, in the order of the types. A speed ("…ups") is
// made a time from the distance over all axes together, so that the axes arrive together.
CommandResult HandleTweenAxes(const ParseInfo& info, std::initializer_list<TweenType> types);

// The rotations about one axis (degrees) and the zooms of one axis (a percent token). A speed
// ("…ups") is left to each tween, which times it by its own distance.
CommandResult HandleRotate(const ParseInfo& info, TweenType type);
CommandResult HandleZoomAxis(const ParseInfo& info, TweenType type);

// Motion rather than a destination: a displacement (or a speed) along the object's own turned axis,
// and, in play mode only, an endless speed or acceleration along a world axis.
CommandResult HandleLocalMove(const ParseInfo& info, TweenType type);
CommandResult HandleSpeed(const ParseInfo& info, TweenType type);
CommandResult HandleAcceleration(const ParseInfo& info, TweenType type);
// The stop-on-collision words from the position on, as direction bits (1 x+, 2 x-, 4 y+, 8 y-,
// 16 z+, 32 z-); other words are skipped.
int32_t GetStopOnCollisionFlags(std::span<const std::wstring> tokens, int32_t start);
// A jump's collision direction at the position: "+" 1, "-" -1, "none" or nothing 0; anything else
// is an error and 0.
float get_collision_axis(std::span<const std::wstring> tokens, int32_t index);

}  // namespace zav::CmdHandlers
