// Handlers of the touch commands: the touch-start and touch-exit lines of clickable objects, the
// touch areas of buttons, the least alpha that takes touches, the touch mode and a forced state.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/UI/Button/NButton.h"
#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

// Sets one of the clickable's lines of the button or trackbar that token 1 names.
CommandResult SetTouchLine(const ParseInfo& info, std::wstring CClickable::Data::*line, const wchar_t* command)
{
    const CObjHelper::ObjSearchResult found = CObjHelper::getObjWithName_andOfType(
        CVarParserMgr::EvaluateArgument(info.tokens[1]), {NType::button, NType::trackbar}, true);
    if (!found.is_valid_search || !found.foundEntity)
        return CommandResult::failure_no_error;
    NState_Abstract& state = found.foundEntity->GetAbstractState(NStateGetMethod::PUSH);
    CClickable* clickable = state.TryGetComponent<CClickable>();
    if (!clickable) {
        ZAV_LOG_ERROR(L"{} cannot be applied to this object: {}", command, found.foundEntity->getName());
        return CommandResult::failure_error_handled;
    }
    clickable->GetData().*line =
        NHelper::joinWithSpaces(std::vector<std::wstring>(info.tokens.begin() + 2, info.tokens.end()));
    return CommandResult::success;
}

// The rectangle of tokens 2 to 5 for every button whose whole name matches token 1.
CommandResult SetTouchArea(const ParseInfo& info, bool screen)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {2, 3, 4, 5}))
        return CommandResult::error_invalid_input;
    const CoreMath::Rect<float> area(static_cast<float>(CmdHandlers::TokenToDouble(tokens[2])),
                                     static_cast<float>(CmdHandlers::TokenToDouble(tokens[3])),
                                     static_cast<float>(CmdHandlers::TokenToDouble(tokens[4])),
                                     static_cast<float>(CmdHandlers::TokenToDouble(tokens[5])));
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithNameRegexAndNTypes(tokens[1], {NType::button})) {
        auto* button = dynamic_cast<NButton*>(obj.get());
        if (!button)
            continue;
        sButton& record = button->GetState(NStateGetMethod::PUSH);
        if (screen)
            record.touchAreaScreen = area;
        else
            record.touchArea = area;
    }
    return CommandResult::success;
}

// The objects the tokens before the last one name.
std::vector<std::shared_ptr<NObj>> ObjectsBeforeLast(const ParseInfo& info)
{
    std::span<const std::wstring> view(info.tokens.data(), info.tokens.size() - 1);
    return CTweenHelper::getTweenObjsFromTokens(view, false).objs;
}

// Pushes the record of every object that has a clickable and changes the clickable.
template <typename Change>
void ForEachClickable(const std::vector<std::shared_ptr<NObj>>& objs, Change change)
{
    for (const std::shared_ptr<NObj>& obj : objs) {
        if (!obj->GetAbstractState(NStateGetMethod::GET).HasComponent<CClickable>())
            continue;
        change(obj->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CClickable>().GetData());
    }
}

}  // namespace

CommandResult Execute_onTouchStart(const ParseInfo& info)
{
    return SetTouchLine(info, &CClickable::Data::on_touch_start_zav_command, L"onTouchStart");
}

CommandResult Execute_onTouchExit(const ParseInfo& info)
{
    return SetTouchLine(info, &CClickable::Data::on_touch_exit_zav_command, L"onTouchExit");
}

CommandResult Execute_touchArea(const ParseInfo& info) { return SetTouchArea(info, false); }

CommandResult Execute_touchAreaScreen(const ParseInfo& info) { return SetTouchArea(info, true); }

CommandResult Execute_touchAlpha(const ParseInfo& info)
{
    std::span<const std::wstring> view(info.tokens);
    const CTweenHelper::TweenObjs found = CTweenHelper::getTweenObjsFromTokens(view, false);
    const size_t alphaIndex = static_cast<size_t>(found.token_count) + 1;
    if (alphaIndex >= view.size() || !NHelper::checkStringIsNumber(view[alphaIndex]))
        return CommandResult::error_invalid_input;
    const auto alpha = static_cast<float>(CmdHandlers::TokenToInt(view[alphaIndex]));
    ForEachClickable(found.objs, [alpha](CClickable::Data& data) { data.touch_min_alpha = alpha; });
    return CommandResult::success;
}

CommandResult Execute_defaultTouchMode(const ParseInfo& info)
{
    // Read and checked, never applied: each clickable takes its mode from the input type.
    return NHelper::checkArgsAreNumbers(info.tokens, {1}) ? CommandResult::success : CommandResult::error_invalid_input;
}

CommandResult Execute_touchMode(const ParseInfo& info)
{
    const std::wstring& last = info.tokens.back();
    if (!NHelper::checkStringIsNumber(last))
        return CommandResult::error_invalid_input;
    // A clickable knows the mouse and the touch mode only; another one would fail its check on
    // every step.
    const int32_t mode = CmdHandlers::TokenToInt(last);
    if (mode != 0 && mode != 1)
        return CommandResult::error_invalid_input;
    ForEachClickable(ObjectsBeforeLast(info),
                     [mode](CClickable::Data& data) { data.touch_mode = static_cast<TouchMode>(mode); });
    return CommandResult::success;
}

CommandResult Execute_touchStateForce(const ParseInfo& info)
{
    const std::wstring& last = info.tokens.back();
    if (NHelper::checkStringIsNumber(last)) {
        const int32_t state = CmdHandlers::TokenToInt(last);
        if (state < 0 || state > 4)
            return CommandResult::error_invalid_input;
        ForEachClickable(ObjectsBeforeLast(info), [state](CClickable::Data& data) {
            data.state_forced = static_cast<CClickable::State>(state);
        });
        return CommandResult::success;
    }
    if (last == L"false") {
        ForEachClickable(ObjectsBeforeLast(info), [](CClickable::Data& data) { data.state_forced.reset(); });
        return CommandResult::success;
    }
    return CommandResult::error_invalid_input;
}

}  // namespace zav::NCommands
