// Commands on objects as a whole: clear, nameChange, parentChild, autoOnCamera, tweenListAdd, loop,
// delayedDestroy, onDestroy, tweenEnd and finishTweens.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Code/00.Core/ClearCoreState.h"
#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::CmdHandlers {

CommandResult ClearDestroyableObjects(const ParseInfo& info)
{
    std::vector<std::wstring> tokens{L"fadeout", CCommandHelper::typeToString(NType::all), L"0"};
    if (!info.tokens.empty()) {
        for (const wchar_t* range : {L"allScreenSpaces", L"sameLevelScreenSpaces"})
            if (CCommandHelper::tokenIsCmdOption(info.tokens.back(), range))
                tokens.push_back(CCommandHelper::GetCmdOption(range));
    }
    std::span<const std::wstring> view(tokens);
    const std::vector<std::shared_ptr<NObj>> found = CTweenHelper::getDestroyableTweenObjsFromTokens(view, true).objs;
    for (const std::shared_ptr<NObj>& obj : found)
        obj->Destroy();
    if (!found.empty())
        return CommandResult::rerun_next_frame;
    if (CObjMgr::Exists())
        CObjMgr::GetInstance()._random_obj_prefix_min_index.clear();
    return CommandResult::success;
}

}  // namespace zav::CmdHandlers

namespace zav::NCommands {

namespace {

// The tween controller of the object's record for the current line; null for an object without one.
CTweenCtrl* PushedTweenCtrl(NObj& obj)
{
    if (!obj.GetAbstractState(NStateGetMethod::GET).HasComponent<CTweenCtrl>())
        return nullptr;
    return obj.GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CTweenCtrl>();
}

void SetAlphaOpaque(NObj* obj)
{
    if (!obj)
        return;
    if (auto* colour = obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CColour>())
        colour->SetAlpha(255.0f);
}

}  // namespace

CommandResult Execute_clear(const ParseInfo& info)
{
    ZAV_LOG(L"Execute_clear start");
    if (CoreMgr::Exists())
        CoreMgr::GetInstance().ClearEventFunctions({EventFunctionKind::dialog});
    if (CmdHandlers::ClearDestroyableObjects(info) == CommandResult::rerun_next_frame) {
        ZAV_LOG(L"Execute_clear rerun_next_frame");
        return CommandResult::rerun_next_frame;
    }
    ClearCoreState();
    if (CParserMgr::Exists())
        if (const auto source = CParserMgr::GetInstance().GetParserWithUniqueId_Optional(info.source_parser_unique_id))
            source->ResetLineTracking();
    if (CoreHelper::SysVars_Exists()) {
        SysVars& vars = CoreHelper::SysVars();
        SetAlphaOpaque(vars.screen.get());
        SetAlphaOpaque(vars.current_screenspace().get());
    }
    if (CRenderMgr::Exists())
        CRenderMgr::GetInstance().ClearRender();
    if (CGameStateMgr::Exists())
        CGameStateMgr::GetInstance().saveGlobalData(false);
    Release_UnusedResources(false);
    ZAV_LOG(L"Execute_clear end");
    return CommandResult::success;
}

CommandResult Execute_nameChange(const ParseInfo& info)
{
    const std::wstring name = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(name);
    if (!obj) {
        ZAV_LOG_ERROR(L"obj with name: {} does not exist", name);
        return CommandResult::failure_error_handled;
    }
    const std::wstring newName = CVarParserMgr::EvaluateArgument(info.tokens[2]);
    if (!CObjHelper::isValidObjNameFormat(newName)) {
        ZAV_LOG_ERROR(L"name:{} is not a valid object name", newName);
        return CommandResult::failure_error_handled;
    }
    if (CObjHelper::getObjWithName(newName)) {
        ZAV_LOG_ERROR(L"obj with name: {} already exists", newName);
        return CommandResult::failure_error_handled;
    }
    obj->setName(newName);
    return CommandResult::success;
}

CommandResult Execute_parentChild(const ParseInfo& info)
{
    const std::wstring parentName = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    const std::shared_ptr<NObj> parent = CObjHelper::getObjWithName(parentName);
    if (!parent) {
        ZAV_LOG_ERROR(L"parent: '{}' not found!", parentName);
        return CommandResult::failure_error_handled;
    }
    const bool centred = !info.tokens[0].empty() && info.tokens[0].back() == L'2';

    std::vector<std::wstring> childTokens{L"parentChild"};
    childTokens.insert(childTokens.end(), info.tokens.begin() + 2, info.tokens.end());
    std::span<const std::wstring> view(childTokens);
    const std::vector<std::shared_ptr<NObj>> children = CTweenHelper::getTweenObjsFromTokens(view, false).objs;
    if (children.empty()) {
        CLogMgr::Log(CLogMgr::error, std::wstring(L"0 children found!"));
        return CommandResult::failure_error_handled;
    }

    CNode& parentNode = parent->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>();
    const std::wstring parentSpace =
        parent->GetAbstractState(NStateGetMethod::GET).GetComponent<CLocation>().GetScreenspaceName();
    for (const std::shared_ptr<NObj>& child : children) {
        const std::wstring childSpace =
            child->GetAbstractState(NStateGetMethod::GET).GetComponent<CLocation>().GetScreenspaceName();
        if (childSpace != parentSpace) {
            ZAV_LOG_ERROR(L"child: {} is in screenspace: {}, not equal to parent screenspace: {}", child->getName(),
                          childSpace, parentSpace);
            continue;
        }
        // Attached first: a child the node refuses keeps its placement.
        if (!parentNode.AddChild(child))
            return CommandResult::failure_error_handled;
        auto* transform = child->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CTransform>();
        if (!transform)
            continue;
        const CoreMath::Vector3f point = transform->GetCreateOriginPos();
        const CoreMath::Vector3f origin = transform->getCreateOrigin();
        transform->_create_origin =
            centred ? CoreMath::Vector3f(0.5f, 0.5f, 0.5f) : CoreMath::Vector3f(0.0f, 0.0f, origin.z());
        transform->_parent_child_relationship = centred ? 1 : 0;
        transform->SetCreateOriginPos(point);
    }
    return CommandResult::success;
}

CommandResult Execute_autoOnCamera(const ParseInfo& info)
{
    Parser* parser = CParserMgr::Exists() ? CParserMgr::GetInstance().CurParser_Parsing_Optional() : nullptr;
    if (!parser)
        return CommandResult::failure_script_only;
    if (!NHelper::checkArgsAreBool(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    parser->auto_on_camera.setCurVal(NHelper::isTrueToken(info.tokens[1]));
    return CommandResult::success;
}

CommandResult Execute_tweenListAdd(const ParseInfo& info)
{
    if (!NHelper::checkArgsAreNumbers(info.tokens, {2}))
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(name);
    if (!obj) {
        ZAV_LOG_ERROR(L"obj: '{}' does not exist", name);
        return CommandResult::failure_error_handled;
    }
    CTweenCtrl* tweens = PushedTweenCtrl(*obj);
    if (!tweens) {
        ZAV_LOG_ERROR(L"obj: '{}' is not tweenable", name);
        return CommandResult::failure_error_handled;
    }
    CTweenCtrl::TweenStackEntry entry{static_cast<float>(CmdHandlers::TokenToDouble(info.tokens[2])),
                                      ParseHandler::JoinTokensFrom(info.tokens, 3)};
    return tweens->PushTweenStackEntry(std::move(entry)) ? CommandResult::success
                                                          : CommandResult::failure_error_handled;
}

CommandResult Execute_loop(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreWholeNumbers(tokens, {1}))
        return CommandResult::error_invalid_input;
    const int32_t playType = CmdHandlers::TokenToInt(tokens[1]);
    int32_t repetitions = -1;
    size_t lineStart = 2;
    const std::wstring& second = tokens[2];
    if (second.size() > 1 && second[0] == L'x' && NHelper::checkStringIsNumber(std::wstring_view(second).substr(1))) {
        repetitions = CmdHandlers::TokenToInt(second.substr(1));
        lineStart = 3;
    }
    CTweenHelper::SetLoopConfig(playType, repetitions);
    // Run now, so the tweens it pushes see the settings; as a non-script line a '.' inside is refused.
    ParseHandler::ParseInfo inner = ParseHandler::ParseInfo::CreateFromLine(
        ParseHandler::JoinTokensFrom(tokens, lineStart), ParseType::non_script);
    const CommandResult result = ParseHandler::ParseCmdLine(info.source_parser_unique_id, inner);
    CTweenHelper::SetLoopConfig(0, -1);
    return result;
}

CommandResult Execute_delayedDestroy(const ParseInfo& info)
{
    std::span<const std::wstring> tokens(info.tokens);
    CTweenHelper::getSkipConditionFromToken(tokens);
    const CTweenHelper::TweenObjs objs = CTweenHelper::getDestroyableTweenObjsFromTokens(tokens, false);
    const CTweenHelper::DurationToken duration = CTweenHelper::getDurationFromToken(tokens, objs.token_count + 1);
    if (duration.duration.type != TweenInfo::DurationType::total_time_ms)
        return CommandResult::error_invalid_input;
    for (const std::shared_ptr<NObj>& obj : objs.objs) {
        CTweenCtrl* tweens = PushedTweenCtrl(*obj);
        if (!tweens)
            continue;
        TweenInfo tween(obj.get(), TweenType::DelayedDestroy, TweenMethod::Linear, duration.duration, {}, {}, false);
        CTweenHelper::ApplyLoopConfig(tween);
        tweens->PushTween(tween);
    }
    return CommandResult::success;
}

CommandResult Execute_onDestroy(const ParseInfo& info)
{
    std::span<const std::wstring> tokens(info.tokens);
    CTweenHelper::getSkipConditionFromToken(tokens);
    const CTweenHelper::TweenObjs objs = CTweenHelper::getDestroyableTweenObjsFromTokens(tokens, false);
    // From the full line: a trailing "skipNone" belongs to the command.
    const std::wstring line = ParseHandler::JoinTokensFrom(info.tokens, static_cast<size_t>(objs.token_count) + 1);
    for (const std::shared_ptr<NObj>& obj : objs.objs)
        if (auto* node = obj->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CNode>())
            node->_on_destroy = line;
    return CommandResult::success;
}

CommandResult Execute_tweenEnd(const ParseInfo& info)
{
    std::span<const std::wstring> tokens(info.tokens);
    for (const std::shared_ptr<NObj>& obj : CTweenHelper::getTweenObjsFromTokens(tokens, false).objs) {
        CTweenCtrl* tweens = PushedTweenCtrl(*obj);
        if (!tweens)
            continue;
        // Releases a script that waits on one of them.
        tweens->ClearTweens();
        tweens->ClearTweenStack();
    }
    return CommandResult::success;
}

CommandResult Execute_finishTweens(const ParseInfo& info)
{
    const std::vector<std::wstring> everything{L"", CCommandHelper::typeToString(NType::all)};
    std::span<const std::wstring> tokens(info.tokens.size() > 1 ? info.tokens : everything);
    for (const std::shared_ptr<NObj>& obj : CTweenHelper::getTweenObjsFromTokens(tokens, true).objs)
        if (CTweenCtrl* tweens = PushedTweenCtrl(*obj))
            tweens->FinishTweens();
    if (CParserMgr::Exists())
        if (Parser* top = CParserMgr::GetInstance().TopMostParser();
            top && top->getParserState() == ParserState::WAIT_TIME) {
            // A wait is not entered from a wait: leave it, then wait 0 ms so it ends on the next step.
            top->setParserState(ParserState::PARSE_CONT);
            top->PauseParserForTime(0);
        }
    return CommandResult::success;
}

}  // namespace zav::NCommands
