// Engine-wide defaults of tweens and images, and the commands that act on objects at once: texture
// smoothing, image transitions and half-turn flips.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

// Token 1 as a method token into one of the method defaults.
CommandResult DefaultsSetMethod(const ParseInfo& info, LineTrackVar<TweenMethod> SysVars::*variable)
{
    // The method is read from the token straight after the command word. The pointer to member
    // picks which default is written, so the three method commands share this one body.
    const CTweenHelper::MethodToken method = CTweenHelper::getTweenMethodFromToken(info.tokens[1]);
    // A token that gives no explicit method ends the command here, so the default in force is left
    // as it was.
    if (!method.is_explicit)
        return CommandResult::error_invalid_input;
    (CoreHelper::SysVars().*variable).setCurVal(method.method);
    return CommandResult::success;
}

// The record of the current line of each object whose record has the component; the others are
// left without a new history entry.
template <typename Component, typename Fn>
void DefaultsForEachWith(const std::vector<std::shared_ptr<NObj>>& objs, Fn&& fn)
{
    // Each object is looked at twice: GET reads the record without adding history, and PUSH asks
    // for the record that may be changed. Callers must edit only the component handed to fn, which
    // belongs to the pushed record.
    for (const std::shared_ptr<NObj>& obj : objs) {
        // This test has to stay ahead of the PUSH below, since pushing first would give a history
        // entry even to objects that fn never touches.
        if (!obj->GetAbstractState(NStateGetMethod::GET).HasComponent<Component>())
            continue;
        if (Component* component = obj->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<Component>())
            fn(*obj, *component);
    }
}

}  // namespace

// Accepted with whatever arguments it has: the line is not read and no default changes.
CommandResult Execute_defaultTweenSkipCondition(const ParseInfo&) { return CommandResult::success; }

CommandResult Execute_resourceTransitionDuration(const ParseInfo& info)
{
    // The check comes before the conversion, so a word that is no whole number is refused and the
    // old duration stays.
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    // In milliseconds. Execute_image starts from this value and replaces it only when its own line
    // carries a number in the duration place.
    CoreHelper::SysVars().resourceTransitionDuration_ms.setCurVal(CmdHandlers::TokenToInt(info.tokens[1]));
    return CommandResult::success;
}

CommandResult Execute_tweenMethodDefault(const ParseInfo& info)
{
    // Only the variable differs between the three method commands; what counts as a valid method
    // is decided once, in DefaultsSetMethod.
    return DefaultsSetMethod(info, &SysVars::tweenMethodDefault);
}

CommandResult Execute_tweenMethodDefaultColour(const ParseInfo& info)
{
    return DefaultsSetMethod(info, &SysVars::tweenMethodDefaultColour);
}

CommandResult Execute_tweenMethodDefaultCamera(const ParseInfo& info)
{
    return DefaultsSetMethod(info, &SysVars::tweenMethodDefaultCamera);
}

CommandResult Execute_imageDefaultQuality(const ParseInfo& info)
{
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    // Only values above zero turn smoothing on: 1 gives smooth, while 0 and -1 give as_is.
    // Execute_imageQuality treats negatives the other way, so the two tests cannot be merged
    // without changing results.
    CoreHelper::SysVars().imageDefaultQuality.setCurVal(CmdHandlers::TokenToInt(info.tokens[1]) > 0
                                                             ? ImageQuality::smooth
                                                             : ImageQuality::as_is);
    return CommandResult::success;
}

CommandResult Execute_imageQuality(const ParseInfo& info)
{
    std::span<const std::wstring> view(info.tokens);
    const CTweenHelper::TweenObjs found = CTweenHelper::getTweenObjsFromTokens(view, false);
    // Token 0 is the command and the next k tokens name the objects, so the first argument sits at
    // k + 1. With one object token, the flag is tokens[2].
    const int32_t k = found.token_count;
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {k + 1}))
        return CommandResult::error_invalid_input;
    // Negative values count as on.
    const bool smooth = CmdHandlers::TokenToInt(info.tokens[static_cast<size_t>(k + 1)]) != 0;
    // The flag is worked out once and captured by value, so all the objects found get the same
    // setting. Those without a renderable are passed over.
    DefaultsForEachWith<CRenderable>(found.objs, [smooth](NObj&, CRenderable& renderable) {
        renderable.SetTextureSmooth(smooth);
    });
    return CommandResult::success;
}

CommandResult Execute_image(const ParseInfo& info)
{
    std::span<const std::wstring> view(info.tokens);
    const CTweenHelper::TweenObjs found = CTweenHelper::getTweenObjsFromTokens(view, false);
    const size_t k = static_cast<size_t>(found.token_count);
    const std::vector<std::wstring>& tokens = info.tokens;
    // An object token and an image word are both required. With k = 1 that means at least three
    // tokens, which also makes tokens[k + 1] below valid to read.
    if (found.token_count < 1 || tokens.size() < k + 2)
        return CommandResult::error_invalid_input;

    double duration_ms = CoreHelper::SysVars().resourceTransitionDuration_ms.getCurVal();
    // With k = 1, the line "image obj pic 500" has four tokens, so tokens[3] is read and gives 500
    // ms. A word there that is no number leaves the engine-wide duration in place.
    if (tokens.size() > k + 2 && NHelper::checkStringIsNumber(tokens[k + 2]))
        duration_ms = CmdHandlers::TokenToDouble(tokens[k + 2]);

    // The name goes through the variable parser first, so what is fetched and shown is the
    // evaluated text, not the word as written.
    const std::wstring image = CVarParserMgr::EvaluateArgument(tokens[k + 1]);
    // A rule image needs a word at k+2; any word that is no number keeps the default duration.
    const std::wstring rule = tokens.size() >= k + 4 ? CVarParserMgr::EvaluateArgument(tokens[k + 3]) : std::wstring();

    // Both images are fetched before any object is touched. If either fetch yields a result, the
    // command returns it with no history entry pushed and no transition started. An empty name,
    // such as a rule that was not given, is not fetched.
    for (const std::wstring* name : {&image, &rule}) {
        if (name->empty())
            continue;
        if (const auto fetching = CmdHandlers::FetchImage(*name))
            return *fetching;
    }

    CommandResult result = CommandResult::success;
    for (const std::shared_ptr<NObj>& obj : found.objs) {
        // This loop keeps the same GET then PUSH order as DefaultsForEachWith, but is written out
        // because it must be able to stop at a failure.
        if (!obj->GetAbstractState(NStateGetMethod::GET).HasComponent<CSpriteAnimationCtrl>())
            continue;
        auto* animation = obj->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CSpriteAnimationCtrl>();
        // A '.' line waits for the first transition only: that one takes the script out of its try.
        const bool sync = CTweenHelper::IsParserWaitingOnSync();
        // The first failed start ends the loop. Objects handled before it keep the transitions
        // they have begun, and later ones are not touched.
        if (animation && !animation->StartImageTransition(image, rule, duration_ms, sync)) {
            result = CommandResult::failure_error_handled;
            break;
        }
    }
    return result;
}

CommandResult Execute_inverse(const ParseInfo& info)
{
    std::span<const std::wstring> view(info.tokens);
    const CTweenHelper::TweenObjs found = CTweenHelper::getTweenObjsFromTokens(view, false);
    const size_t k = static_cast<size_t>(found.token_count);
    if (found.token_count < 1 || info.tokens.size() < k + 2)
        return CommandResult::error_invalid_input;
    const std::wstring& word = info.tokens[k + 1];
    const bool upDown = CCommandHelper::tokenIsCmdOption(word, L"up.down");
    // Tested only when the first option did not match, so at most one of the two flags is true and
    // a single line never turns both axes.
    const bool leftRight = !upDown && CCommandHelper::tokenIsCmdOption(word, L"left.right");

    // The half turn is added to the current angle and not wrapped here: starting from 0, two
    // up.down lines give 180 and then 360 about x. The left.right option does the same about y,
    // and z is passed back unchanged.
    DefaultsForEachWith<CTransform>(found.objs, [upDown, leftRight](NObj&, CTransform& transform) {
        CoreMath::Vector3f rotation = transform.GetRotation();
        if (upDown)
            rotation.x() += 180.0f;
        else if (leftRight)
            rotation.y() += 180.0f;
        transform.SetRotation(rotation.x(), rotation.y(), rotation.z());
    });
    return CommandResult::success;
}

}  // namespace zav::NCommands
