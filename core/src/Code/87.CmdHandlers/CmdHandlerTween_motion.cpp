// The motion commands: local moves along an object's own axes, speeds, accelerations and jumps.
// Speeds, accelerations and jumps never end by time and act only in play mode.
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerTween.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::CmdHandlers {

namespace {

// The sign is tested before the cast, because a negative index would turn into a huge unsigned
// number. Callers can therefore pass any computed index.
bool MotionHasToken(std::span<const std::wstring> tokens, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < tokens.size();
}

// Pushes one tween per object from the values; objects without a place on screen are skipped.
void MotionPushAll(const std::vector<std::shared_ptr<NObj>>& objs, const TweenLine& line, const ObjTween& tween)
{
    // The line and tween are built once by the caller and passed unchanged for each object, so
    // values that depend on a single object do not belong in them.
    for (const std::shared_ptr<NObj>& obj : objs)
        if (CTweenCtrl* ctrl = TakeObjTweenCtrl(*obj))
            PushObjTween(*obj, *ctrl, line, tween);
}

// The body of speeds (extra data [stop bits]) and accelerations ([speed so far, stop bits, 0]).
CommandResult MotionEndless(const ParseInfo& info, TweenType type, bool acceleration)
{
    // Never skipped; "skipNone" is not read here.
    std::span<const std::wstring> tokens(info.tokens);
    TweenLine line;
    line.skip_condition = 2;
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);
    // Positions are counted from here. With one object token the value is tokens[2], the duration
    // is looked for at 3 and the method at 4.
    const int32_t value = objs.token_count + 1;
    // Nothing has been pushed yet at this point, so a missing or non-numeric value leaves all the
    // objects as they were.
    if (!MotionHasToken(tokens, value) || !NHelper::checkArgsAreNumbers(info.tokens, {value}))
        return CommandResult::error_invalid_input;

    // A time ramps the value up and then holds it; a speed of change ends when the value is reached.
    CTweenHelper::DurationToken read = CTweenHelper::getDurationFromToken(tokens, value + 1);
    // Has to happen before the method lookup below, which is given the duration and so must see
    // its final type.
    if (read.duration.type == TweenInfo::DurationType::total_time_ms)
        read.duration.type = TweenInfo::DurationType::timed_open_end;
    line.method = CTweenHelper::getTweenMethodFromTokens(tokens, value + 2, read.duration, type);
    // Counts only the optional words that were really read, so the stop words may follow directly.
    // With the value at 2, a valid duration and an explicit method make the scan start at 5; with
    // neither it starts at 3.
    const int32_t stop_words = value + 1 + (read.valid ? 1 : 0) + (line.method.is_explicit ? 1 : 0);
    // The extra data holds floats; the flags lie between 0 and 63, which a float holds exactly.
    const auto stop_bits = static_cast<float>(GetStopOnCollisionFlags(tokens, stop_words));

    ObjTween tween;
    tween.type = type;
    tween.duration = read.duration;
    tween.initVals = {0.0f};
    tween.destVals = {static_cast<float>(TokenToDouble(tokens[static_cast<size_t>(value)]))};
    // The stop bits sit in slot 0 for a speed but in slot 1 for an acceleration, so code that
    // reads the extra data must know the tween type first.
    tween.extra_data = acceleration ? std::vector<float>{0.0f, stop_bits, 0.0f} : std::vector<float>{stop_bits};
    MotionPushAll(objs.objs, line, tween);
    return CommandResult::success;
}

}  // namespace

// Each axis has two bits, plus before minus, with x lowest: 1 and 2, then 4 and 8, then 16 and 32.
// Words from start onwards are combined in whatever order they come, and unknown words add
// nothing. For example, stopOnCollisionX+ with stopOnCollisionY- gives 1 | 8 = 9.
int32_t GetStopOnCollisionFlags(std::span<const std::wstring> tokens, int32_t start)
{
    struct Word {
        const wchar_t* text;
        int32_t bits;
    };
    // These are compared as whole words. The word for both directions of z is listed here, as 16 +
    // 32 = 48, while those for x and y are matched as command options in the loop.
    static const Word kExact[] = {
        {L"stopOnCollisionX+", 1},  {L"stopOnCollisionX-", 2},  {L"stopOnCollisionY+", 4},
        {L"stopOnCollisionY-", 8},  {L"stopOnCollisionZ+", 16}, {L"stopOnCollisionZ-", 32},
        {L"stopOnCollisionZ", 48},
    };
    int32_t bits = 0;
    // A negative start is raised to 0, and a start past the end gives 0 flags.
    for (int32_t i = std::max(start, 0); static_cast<size_t>(i) < tokens.size(); ++i) {
        const std::wstring& token = tokens[static_cast<size_t>(i)];
        if (token == L"stopOnCollisionAll") {
            // All six bits, 3 + 12 + 48. Later words can only add bits that are already set.
            bits = 63;
            continue;
        }
        // Both x directions, 1 + 2. The y case below is 4 + 8 = 12.
        if (CCommandHelper::tokenIsCmdOption(token, L"stopOnCollisionX")) {
            bits |= 3;
            continue;
        }
        if (CCommandHelper::tokenIsCmdOption(token, L"stopOnCollisionY")) {
            bits |= 12;
            continue;
        }
        for (const Word& word : kExact)
            if (token == word.text)
                bits |= word.bits;
    }
    return bits;
}

// Turns an optional direction word into a sign: 1, -1, or 0 for no direction. A missing token
// gives 0 silently, so callers may pass an index past the end of the line.
float get_collision_axis(std::span<const std::wstring> tokens, int32_t index)
{
    if (!MotionHasToken(tokens, index))
        return 0.0f;
    const std::wstring& token = tokens[static_cast<size_t>(index)];
    if (token == L"+")
        return 1.0f;
    if (token == L"-")
        return -1.0f;
    if (CCommandHelper::tokenIsCmdOption(token, L"none"))
        return 0.0f;
    // An unknown word is logged but counts as no direction, so the command that asked still runs.
    ZAV_LOG_ERROR(L"invalid input: '{}'", token);
    return 0.0f;
}

CommandResult HandleLocalMove(const ParseInfo& info, TweenType type)
{
    std::span<const std::wstring> tokens(info.tokens);
    TweenLine line;
    // A local move takes its skip condition from the line, whereas speeds, accelerations and jumps
    // fix theirs in code.
    line.skip_condition = CTweenHelper::getSkipConditionFromToken(tokens);
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);
    const int32_t value = objs.token_count + 1;
    if (!MotionHasToken(tokens, value))
        return CommandResult::error_invalid_input;

    // "50ups" is a speed along the axis without end; a plain number a distance.
    std::wstring text = tokens[static_cast<size_t>(value)];
    // The text is a copy, so cutting the suffix leaves the line itself intact. "50ups" becomes
    // "50" and only then can pass the number check; the position found is kept to tell a speed
    // from a distance later.
    const size_t ups = text.find(L"ups");
    if (ups != std::wstring::npos)
        text.resize(ups);
    if (!NHelper::checkStringIsNumber(text))
        return CommandResult::error_invalid_input;

    CTweenHelper::DurationToken read = CTweenHelper::getDurationFromToken(tokens, value + 1);
    // Only the type is replaced; the other duration fields stay as read. As in MotionEndless, this
    // precedes the method lookup, which receives the duration.
    if (ups != std::wstring::npos)
        read.duration.type = TweenInfo::DurationType::untimed;
    // The method is sought in the last token of the line, wherever that falls, not in a fixed
    // place after the duration as for speeds.
    line.method = CTweenHelper::getTweenMethodFromToken(tokens.back(), read.duration, type);

    ObjTween tween;
    tween.type = type;
    tween.duration = read.duration;
    // The tween counts from 0, not from the object's position, so the target is the distance
    // itself, or the speed when the value was written with "ups".
    tween.initVals = {0.0f};
    tween.destVals = {static_cast<float>(TokenToDouble(text))};
    MotionPushAll(objs.objs, line, tween);
    return CommandResult::success;
}

CommandResult HandleSpeed(const ParseInfo& info, TweenType type) { return MotionEndless(info, type, false); }

// The flag changes only the layout of the extra data; parsing, ramping and stop words are the same
// as for speeds.
CommandResult HandleAcceleration(const ParseInfo& info, TweenType type) { return MotionEndless(info, type, true); }

}  // namespace zav::CmdHandlers

namespace zav::NCommands {

CommandResult Execute_localmovex(const ParseInfo& info)
{
    // The axis is carried by the tween type alone, so the three local moves accept exactly the
    // same arguments.
    return CmdHandlers::HandleLocalMove(info, TweenType::LocalMoveX);
}

CommandResult Execute_localmovey(const ParseInfo& info)
{
    return CmdHandlers::HandleLocalMove(info, TweenType::LocalMoveY);
}

CommandResult Execute_localmovez(const ParseInfo& info)
{
    return CmdHandlers::HandleLocalMove(info, TweenType::LocalMoveZ);
}

CommandResult Execute_speedx(const ParseInfo& info) { return CmdHandlers::HandleSpeed(info, TweenType::SpeedX); }

CommandResult Execute_speedy(const ParseInfo& info) { return CmdHandlers::HandleSpeed(info, TweenType::SpeedY); }

CommandResult Execute_speedz(const ParseInfo& info) { return CmdHandlers::HandleSpeed(info, TweenType::SpeedZ); }

CommandResult Execute_accelerationx(const ParseInfo& info)
{
    return CmdHandlers::HandleAcceleration(info, TweenType::AccelerationX);
}

CommandResult Execute_accelerationy(const ParseInfo& info)
{
    return CmdHandlers::HandleAcceleration(info, TweenType::AccelerationY);
}

CommandResult Execute_accelerationz(const ParseInfo& info)
{
    return CmdHandlers::HandleAcceleration(info, TweenType::AccelerationZ);
}

// Accepted and does nothing.
CommandResult Execute_directionTrack(const ParseInfo&) { return CommandResult::success; }

// A vertical jump: a starting speed along y under a constant acceleration, until a collision in the
// end direction, another jump, or the object's end.
CommandResult Execute_jumpy(const ParseInfo& info)
{
    std::span<const std::wstring> tokens(info.tokens);
    CmdHandlers::TweenLine line;
    line.skip_condition = 2;
    line.method = {TweenMethod::Linear, true};
    line.resolve_method = false;
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);
    const int32_t speed = objs.token_count + 1;
    // Both the speed and the acceleration are required. With one object token they are tokens[2]
    // and tokens[3], so the line needs at least four tokens.
    if (static_cast<size_t>(speed + 1) >= tokens.size() ||
        !NHelper::checkArgsAreNumbers(info.tokens, {speed, speed + 1}))
        return CommandResult::error_invalid_input;
    const auto v = static_cast<float>(CmdHandlers::TokenToDouble(tokens[static_cast<size_t>(speed)]));
    const auto g = static_cast<float>(CmdHandlers::TokenToDouble(tokens[static_cast<size_t>(speed + 1)]));
    // The two direction words are optional, at tokens[4] and tokens[5] in the same example; each
    // one left out becomes 0.
    const float end_sign = CmdHandlers::get_collision_axis(tokens, speed + 2);
    const float stop_sign = CmdHandlers::get_collision_axis(tokens, speed + 3);

    CmdHandlers::ObjTween tween;
    tween.type = TweenType::Jump;
    // With no time limit, the 0.0 here does not make the jump end at once.
    tween.duration = {TweenInfo::DurationType::untimed, 0.0, false};
    tween.initVals = {v, g};
    tween.destVals = {0.0f, 0.0f};
    // The starting speed is stored here as well as in initVals, so a change to how it is computed
    // must reach both. The signs for the end and stop directions follow it in that order.
    tween.extra_data = {v, end_sign, stop_sign};
    CmdHandlers::MotionPushAll(objs.objs, line, tween);
    return CommandResult::success;
}

}  // namespace zav::NCommands
