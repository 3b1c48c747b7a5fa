// Handlers of the button commands: touchableRes, button, highlight_if, setButtonGroup, and the
// button's label, btnText.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/Text/Textbox/ParseTextStyleArg.h"
#include "Code/80.Obj/UI/Button/NButton.h"
#include "Code/81.Components/Buffers/FaceColour.h"
#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlerText.h"
#include "Code/87.CmdHandlers/CmdHandlerUI.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::CmdHandlers {

std::shared_ptr<NButton> FindButton(const std::wstring& nameToken)
{
    const CObjHelper::ObjSearchResult found =
        CObjHelper::getObjWithName_andOfType(CVarParserMgr::EvaluateArgument(nameToken), {NType::button}, true);
    if (!found.is_valid_search)
        return nullptr;
    return std::dynamic_pointer_cast<NButton>(found.foundEntity);
}

}  // namespace zav::CmdHandlers

namespace zav::NCommands {

namespace {

Parser* CurrentParser() { return CParserMgr::Exists() ? CParserMgr::GetInstance().CurParser() : nullptr; }

}  // namespace

CommandResult Execute_touchableRes(const ParseInfo& info)
{
    UIBasicRes res;
    if (const std::optional<CommandResult> fetching = Handle_touchableRes(info, res))
        return *fetching;
    Parser* parser = CurrentParser();
    if (!parser) {
        CHECK(parser);
        return CommandResult::failure_error_handled;
    }
    parser->touchable_res.setCurVal(res);
    return CommandResult::success;
}

CommandResult Execute_button(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const int x = NHelper::indexOfFirstNumber(tokens);
    if (x < 2 || !NHelper::checkArgsAreNumbers(tokens, {x, x + 1, x + 2}))
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(name, {NType::button}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;
    const std::span<const std::wstring> view(tokens);
    const bool ignoreTrans = CCommandHelper::tokenIsCmdOption(view, x + 3, L"ignoreTrans");

    Parser* parser = CurrentParser();
    UIBasicRes res = parser ? parser->touchable_res.getCurVal() : UIBasicRes{};
    if (x >= 6) {
        ZAV_LOG_ERROR(L"(ExecuteButton) xPosIdx:{} invalid", x);
        return CommandResult::failure_error_handled;
    }
    std::wstring UIBasicRes::*const images[] = {&UIBasicRes::image_untouched, &UIBasicRes::image_touched,
                                                &UIBasicRes::image_clicked};
    for (int i = 2; i < x; ++i)
        res.*images[i - 2] = CVarParserMgr::EvaluateArgument(tokens[static_cast<size_t>(i)]);
    res = UIBasicRes::FillDefaults(res);
    if (const std::optional<CommandResult> fetching = UIBasicRes::CommandTriggerFetchResources_IfNeeded(res, ignoreTrans))
        return *fetching;

    const std::shared_ptr<NButton> button = NButton::LoadImages(name, res);
    if (!button)
        return CommandResult::failure_error_handled;
    sButton& record = button->GetState();
    button->_ignore_trans = ignoreTrans;
    int c = ignoreTrans ? x + 4 : x + 3;
    const CRenderable::CameraWord camera = CRenderable::ParseCameraRelationship(view, c);
    if (camera.present)
        record.GetComponent<CRenderable>()._camera_relationship = camera.value;
    if (camera.consumed)
        ++c;
    if (static_cast<size_t>(c) >= tokens.size() || CCommandHelper::tokenIsCmdOption(view, c, L"none")) {
        button->triggerType = BtnTriggerType::none;
    } else {
        button->triggerType = BtnTriggerType::command;
        record.GetComponent<CClickable>().GetData().on_clicked_up_zav_command =
            ParseHandler::JoinTokensFrom(tokens, static_cast<size_t>(c));
    }
    CTransform& transform = record.GetComponent<CTransform>();
    transform.SetCreateOriginXY(static_cast<float>(CmdHandlers::TokenToDouble(tokens[static_cast<size_t>(x)])),
                                static_cast<float>(CmdHandlers::TokenToDouble(tokens[static_cast<size_t>(x) + 1])));
    transform.SetR(static_cast<float>(CmdHandlers::TokenToDouble(tokens[static_cast<size_t>(x) + 2])));
    record.GetComponent<CColour>().SetAlpha(NHelper::checkStringEndsInZero(tokens[0]) ? 0.0f : 255.0f);
    button->Init_BtnState();
    return CmdHandlers::ReplaceAndAdd(older.foundEntity, button);
}

CommandResult Execute_highlight_if(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreQuotes(tokens, {2}))
        return CommandResult::error_invalid_input;
    const std::shared_ptr<NButton> button = CmdHandlers::FindButton(tokens[1]);
    if (!button)
        return CommandResult::failure_no_error;
    button->GetState(NStateGetMethod::PUSH).highlightCondition = NHelper::RemoveQuotes(tokens[2]);
    button->UpdateObj(0.0);
    return CommandResult::success;
}

CommandResult Execute_setButtonGroup(const ParseInfo& info)
{
    const std::wstring prefix = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    if (prefix.empty())
        return CommandResult::error_invalid_input;
    if (CObjMgr::Exists())
        CObjMgr::GetInstance().RemoveDead();
    SysVars& vars = CoreHelper::SysVars();
    // Groups whose buttons have all ended go first, so their prefix can be taken again.
    vars.Update(0.0);

    SysVars::ButtonWaitGroupInfo group;
    group.prefix = prefix;
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithNameRegexAndNTypes(prefix + L".*", {NType::button}))
        if (const std::wstring name = obj->getName(); !name.empty())
            group.names.insert(name);
    SysVars::ButtonWaitGroupStates& groups = vars.btn_wait_group_prefixes.getCurValMod();
    if (groups.contains(prefix)) {
        ZAV_LOG_ERROR(L"already exists button group with prefix: {}", prefix);
        return CommandResult::failure_error_handled;
    }
    groups.emplace(prefix, std::move(group));
    return CommandResult::success;
}

CommandResult Execute_btnText(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {3}))
        return CommandResult::error_invalid_input;
    const std::shared_ptr<NButton> button = CmdHandlers::FindButton(tokens[1]);
    if (!button)
        return CommandResult::failure_no_error;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    size_t t = 4;
    if (NHelper::checkArgsAreNumbers(tokens, {4})) {
        offsetX = CmdHandlers::TokenToInt(tokens[4]);
        t = 5;
    }
    if (NHelper::checkArgsAreNumbers(tokens, {5})) {
        offsetY = CmdHandlers::TokenToInt(tokens[5]);
        ++t;
    }
    if (t >= tokens.size())
        return CommandResult::error_invalid_input;
    const std::wstring font = CVarParserMgr::EvaluateArgument(tokens[2]);
    if (const std::optional<CommandResult> fetching = FetchBoxFont(font))
        return *fetching;

    auto label = std::make_shared<NTextbox>(NType::text, button->getName() + L"_text", -1, -1);
    sTextbox& state = label->GetState();
    // A font that does not load would leave a label that fails its font check on every draw.
    if (!state.loadFontFromFile(font))
        return CommandResult::failure_error_handled;
    const int32_t size = CmdHandlers::TokenToInt(tokens[3]);
    state.getCurFaceInfo().setCharacterSize(size);
    state.formatSettings.textLineSize = size;
    state.getCurFaceInfo().setTextStyle(0);
    state.SetTextShadow(1, 2.0f, 0, 0, FaceColour());
    state.formatSettings.textVertical = false;
    state.formatSettings.textSpeed = 0;
    CoreMath::Colour fill = button->GetState().GetComponent<CColour>().GetVal();
    fill.a = 255.0f;
    state.getCurFaceInfo().setFillColor(FaceColour(fill, 1.0f, CoreMath::Colour::White));
    if (!NHelper::checkArgsAreQuotes(tokens, {static_cast<int>(t)}))
        return CommandResult::error_invalid_input;
    const TextArgInfo text = ParseTextStyleArg(info, tokens[t]);
    state.GetComponent<CRenderable>()._camera_relationship =
        button->GetState().GetComponent<CRenderable>()._camera_relationship;
    if (!label->SetText(text.text, false, false))
        return CommandResult::failure_error_handled;
    label->RefreshLayout();
    CTransform& transform = label->GetState().GetComponent<CTransform>();
    transform._parent_child_relationship = 1;
    transform._create_origin = CoreMath::Vector3f{0.5f, 0.5f, 0.5f};
    transform.SetCreateOriginXY(static_cast<float>(offsetX), static_cast<float>(offsetY));
    transform.SetR(1.0f);
    if (!button->GetState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(label)) {
        CHECK_FAILED("state.GetComponent<CNode>().AddChild(btnTextbox)");
        return CommandResult::failure_error_handled;
    }
    return CommandResult::success;
}

}  // namespace zav::NCommands
