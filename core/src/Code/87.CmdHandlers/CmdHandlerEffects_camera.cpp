// The camera commands: camera_mode, cameraFollow, cameraFollow3D, the three ranges, cameraRangeReset
// and cameraReset. They check tokens and write the camera's record; the camera applies follow and
// ranges every frame.
#include <memory>
#include <optional>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

using Tokens = std::vector<std::wstring>;

// The scene's camera; null after "camera does not exist". Only cameraReset makes one.
NCamera* SceneCamera()
{
    // The pointer is borrowed from Entities, which keeps ownership. Callers test it and return
    // failure_error_handled, because the error has been logged by then and must not be reported a
    // second time.
    NCamera* camera = CoreHelper::Entities().pCamera.get();
    if (!camera)
        ZAV_LOG_ERROR(L"camera does not exist");
    return camera;
}

// Both tests are needed: a word that is no bool, such as an object's name, is not true either, and
// without the first test it would count as off.
bool IsFalseWord(const std::wstring& token) { return NHelper::checkTokenIsBool(token) && !NHelper::isTrueToken(token); }

// Quotes come off before the brackets are evaluated. The result can be empty, which both follow
// commands refuse as invalid input.
std::wstring TargetName(const std::wstring& token)
{
    return CVarParserMgr::EvaluateBrackets_IfExists(NHelper::RemoveQuotes(token));
}

bool LastIsStartAtTarget(const Tokens& tokens)
{
    // Looking at the last word lets startAtTarget stand after the optional time or directly in its
    // place. The callers have already made sure of at least three or eight words, so the index is
    // not negative here.
    return CCommandHelper::tokenIsCmdOption(tokens, static_cast<int32_t>(tokens.size()) - 1, L"startAtTarget");
}

// The index is not checked here, so callers run checkArgsAreNumbers on it first.
float FloatAt(const Tokens& tokens, size_t index) { return static_cast<float>(CmdHandlers::TokenToDouble(tokens[index])); }

// A false word in place of the target stops the follow: the result, or empty for a follow command.
std::optional<CommandResult> StopFollowIfOff(const Tokens& tokens)
{
    // A line without a target word is no stop request. It goes back as empty, and the caller's own
    // length check refuses it.
    if (tokens.size() < 2 || !IsFalseWord(tokens[1]))
        return std::nullopt;
    NCamera* camera = SceneCamera();
    if (!camera)
        return CommandResult::failure_error_handled;
    // cameraFollow and cameraFollow3D both come through here before anything else, so with a false
    // word the two commands do exactly the same.
    camera->ClearFollowTarget();
    return CommandResult::success;
}

// The pointer to member selects which of the three optional ranges is written, so one body serves
// all of them. The tokens are checked before the camera is looked up, and a refused line leaves
// the record as it was.
CommandResult SetRange(const ParseInfo& info, std::optional<CoreMath::Vector2f> sCamera::*range)
{
    const Tokens& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {1, 2}))
        return CommandResult::error_invalid_input;
    NCamera* camera = SceneCamera();
    if (!camera)
        return CommandResult::failure_error_handled;
    // The assignment fills the optional, replacing an earlier range. With the words 0 and 1920 the
    // vector holds (0, 1920), in the order given.
    camera->GetState(NStateGetMethod::PUSH).*range = CoreMath::Vector2f(FloatAt(tokens, 1), FloatAt(tokens, 2));
    return CommandResult::success;
}

}  // namespace

CommandResult Execute_camera_mode(const ParseInfo& info)
{
    const Tokens& tokens = info.tokens;
    if (!NHelper::checkArgsAreWholeNumbers(tokens, {1}))
        return CommandResult::error_invalid_input;
    const int32_t mode = CmdHandlers::TokenToInt(tokens[1]);
    // 0, 2 and 3 are the accepted modes; 1 is refused although it is a whole number.
    if (mode != 0 && mode != 2 && mode != 3)
        return CommandResult::error_invalid_input;
    NCamera* camera = SceneCamera();
    if (!camera)
        return CommandResult::failure_error_handled;
    // This is a reference into the camera's record, so the writes below take effect without being
    // stored back.
    CameraMode& stored = camera->GetState(NStateGetMethod::PUSH)._mode;
    // The two distances are taken as a pair. In "camera_mode 3 10" the second one is missing, so
    // both keep their earlier values while the type still changes.
    if (NHelper::checkArgsAreNumbers(tokens, {2, 3})) {
        stored._near = FloatAt(tokens, 2);
        stored._far = FloatAt(tokens, 3);
    }
    // Mode 0 is stored as type 1, and modes 2 and 3 both as type 2, so the record does not tell 2
    // from 3.
    stored.type = mode == 0 ? 1 : 2;
    return CommandResult::success;
}

// The words after the target are the axis letters, then one offset for each letter given, then an
// optional time. "cameraFollow hero x y 10 -20 500" follows x with offset 10 and y with offset
// -20, in 500 ms. The settings are complete before the camera is touched, so a bad word changes
// nothing.
CommandResult Execute_cameraFollow(const ParseInfo& info)
{
    const Tokens& tokens = info.tokens;
    // This has to come before the length check: "cameraFollow false" has two words and would be
    // refused as too short.
    if (std::optional<CommandResult> stopped = StopFollowIfOff(tokens))
        return *stopped;
    if (tokens.size() < 3)
        return CommandResult::error_invalid_input;
    CameraFollowSettings settings;
    settings.target_name = TargetName(tokens[1]);
    // This default stays when no number follows the offsets.
    settings.approx_time_to_target_ms = 300.0f;
    if (settings.target_name.empty())
        return CommandResult::error_invalid_input;

    // The letters x, y and r, each optional, in this order only.
    size_t at = 2;
    // An index past the end counts as no match, so a short line can be probed without a separate
    // length test.
    const auto letterAt = [&tokens](size_t index, const wchar_t* letter) {
        return index < tokens.size() && tokens[index] == letter;
    };
    // Each match moves `at` one word on. With "y x 10 20" the x test fails on "y", y matches, and
    // "x" is then read as y's offset; it is no number, so the line is refused.
    if (letterAt(at, L"x")) {
        settings.follow_xyr.x() = true;
        ++at;
    }
    if (letterAt(at, L"y")) {
        settings.follow_xyr.y() = true;
        ++at;
    }
    // The third component of both vectors, z(), holds r.
    if (letterAt(at, L"r")) {
        settings.follow_xyr.z() = true;
        ++at;
    }
    // The two arrays run in parallel, in the order x, y, r, and point into settings. The loop can
    // thus pair each chosen axis with the next offset word.
    bool* follows[] = {&settings.follow_xyr.x(), &settings.follow_xyr.y(), &settings.follow_xyr.z()};
    int32_t* offsets[] = {&settings.offset_xyr.x(), &settings.offset_xyr.y(), &settings.offset_xyr.z()};
    bool any = false;
    for (int axis = 0; axis != 3; ++axis) {
        if (!*follows[axis])
            continue;
        any = true;
        // Each chosen axis needs its own offset; an axis that was not chosen uses up no word.
        if (!NHelper::checkArgsAreNumbers(tokens, {static_cast<int>(at)}))
            return CommandResult::error_invalid_input;
        *offsets[axis] = CmdHandlers::TokenToInt(tokens[at]);
        ++at;
    }
    // "cameraFollow hero 10 20" ends here, since a follow without any axis is refused.
    if (!any)
        return CommandResult::error_invalid_input;
    // `at` now stands just after the last offset. If startAtTarget is there, the number test fails
    // and the default time is kept.
    if (NHelper::checkArgsAreNumbers(tokens, {static_cast<int>(at)}))
        settings.approx_time_to_target_ms = FloatAt(tokens, at);

    NCamera* camera = SceneCamera();
    if (!camera)
        return CommandResult::failure_error_handled;
    if (!camera->FollowTarget(settings))
        return CommandResult::failure_error_handled;
    // The snap comes after FollowTarget, because it works on the target set there.
    if (LastIsStartAtTarget(tokens))
        camera->SnapToFollowTarget();
    return CommandResult::success;
}

CommandResult Execute_cameraFollow3D(const ParseInfo& info)
{
    const Tokens& tokens = info.tokens;
    if (std::optional<CommandResult> stopped = StopFollowIfOff(tokens))
        return *stopped;
    // Eight words are the command, the target, the distance, three rotation values and two
    // offsets. The time in word 8 is optional.
    if (tokens.size() < 8)
        return CommandResult::error_invalid_input;
    CameraFollowSettings3D settings;
    settings.target_name = TargetName(tokens[1]);
    if (settings.target_name.empty())
        return CommandResult::error_invalid_input;
    // Refused with the invalid tokens named by the registry, not silently.
    if (!NHelper::checkArgsAreNumbers(tokens, {2, 3, 4, 5, 6, 7}))
        return CommandResult::error_invalid_input;
    settings.distance = FloatAt(tokens, 2);
    settings.extra_rotation = CoreMath::Vector3f(FloatAt(tokens, 3), FloatAt(tokens, 4), FloatAt(tokens, 5));
    settings.offset = CoreMath::Vector2f(FloatAt(tokens, 6), FloatAt(tokens, 7));
    // Without a time the value is 0 here, unlike the 300 ms of cameraFollow. A startAtTarget in
    // this place is no number and also gives 0.
    settings.approx_time_to_target_ms = NHelper::checkArgsAreNumbers(tokens, {8}) ? FloatAt(tokens, 8) : 0.0f;

    NCamera* camera = SceneCamera();
    if (!camera)
        return CommandResult::failure_error_handled;
    if (!camera->FollowTarget3D(settings))
        return CommandResult::failure_error_handled;
    // One follow update runs within the command, so the camera need not wait for its next frame to
    // take up the target.
    if (LastIsStartAtTarget(tokens))
        camera->UpdateFollowTarget3D(0.0f, 0.0f);
    return CommandResult::success;
}

CommandResult Execute_cameraRangeX(const ParseInfo& info) { return SetRange(info, &sCamera::_range_x); }
CommandResult Execute_cameraRangeY(const ParseInfo& info) { return SetRange(info, &sCamera::_range_y); }
CommandResult Execute_cameraRangeR(const ParseInfo& info) { return SetRange(info, &sCamera::_range_r); }

CommandResult Execute_cameraRangeReset(const ParseInfo& /*info*/)
{
    NCamera* camera = SceneCamera();
    if (!camera)
        return CommandResult::failure_error_handled;
    sCamera& record = camera->GetState(NStateGetMethod::PUSH);
    // An emptied optional means no range, which differs from a range of 0 to 0. The follow target
    // and the mode are left alone.
    record._range_x.reset();
    record._range_y.reset();
    record._range_r.reset();
    return CommandResult::success;
}

CommandResult Execute_cameraReset(const ParseInfo& /*info*/)
{
    Entities& entities = CoreHelper::Entities();
    if (entities.pCamera) {
        // The reference is taken before Reset() and used again after it, so Reset() has to keep
        // this record alive. Tweens are cleared last, as one left running would go on changing the
        // camera.
        sCamera& record = entities.pCamera->GetState(NStateGetMethod::PUSH);
        entities.pCamera->Reset();
        record.GetComponent<CTweenCtrl>().ClearTweens();
    } else {
        // After "camera does not exist" this is the way back: the other camera commands find the
        // new camera through Entities.
        entities.pCamera = NCamera::Create();
    }
    return CommandResult::success;
}

}  // namespace zav::NCommands
