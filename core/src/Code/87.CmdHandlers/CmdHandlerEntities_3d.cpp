// The 3D commands: model, sky, light, lightMode and lightApply.
#include <array>
#include <span>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Effects/NSkybox.h"
#include "Code/80.Obj/Lights/NLight.h"
#include "Code/80.Obj/Model/NModel.h"
#include "Code/81.Components/Colour.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

CommandResult Execute_model(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {3, 4}) ||
        !NHelper::checkArgsAreWholeNumbers(tokens, {5}, NHelper::FractionRead::floored))
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    // The name comes before the fetch: a name held by another kind fetches nothing.
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(name, {NType::model}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;
    const std::wstring file = CVarParserMgr::EvaluateArgument(tokens[2]);
    if (!CStreamLoadMgr::Exists()) {
        CHECK(CStreamLoadMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    if (const std::optional<CommandResult> fetching =
            CStreamLoadMgr::GetInstance().TriggerFetchResources_IfNeeded({EvalZavPath(L"Models/", file)}))
        return *fetching;
    const std::shared_ptr<NModel> model = NModel::Create(name, file);
    if (!model)
        return CommandResult::failure_no_error;
    CmdHandlers::PlaceFromTokens(*model, tokens, CmdHandlers::CameraWordAt(tokens, 6));
    return CmdHandlers::ReplaceAndAdd(older.foundEntity, model);
}

CommandResult Execute_sky(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::shared_ptr<NObj> older = CObjHelper::getObjWithNType(NType::sysSkybox);
    std::array<std::wstring, 6> faces;
    for (std::size_t i = 0; i < faces.size(); ++i)
        faces[i] = CVarParserMgr::EvaluateArgument(tokens[i + 1]);
    for (const std::wstring& face : faces)
        if (const auto fetching = CmdHandlers::FetchImage(face))
            return *fetching;
    const std::shared_ptr<NSkybox> skybox = NSkybox::Create(L"vn_skybox", faces);
    if (!skybox)
        return CommandResult::failure_no_error;
    if (auto* colour = skybox->GetState().TryGetComponent<CColour>())
        colour->SetAlpha(NHelper::checkStringEndsInZero(tokens[0]) ? 0.0f : 255.0f);
    return CmdHandlers::ReplaceAndAdd(older, skybox);
}

CommandResult Execute_light(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(name, {NType::light}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;
    if (!NHelper::checkArgsAreNumbers(tokens, {2, 3, 4}))
        return CommandResult::error_invalid_input;
    if (!older.foundEntity &&
        static_cast<int>(CObjHelper::getObjsWithNType(NType::light).size()) >= NLight::g_max_lights) {
        ZAV_LOG_ERROR(L"cannot create more than {} lights", NLight::g_max_lights);
        return CommandResult::failure_error_handled;
    }
    const std::shared_ptr<NLight> light = NLight::Create(name);
    if (!light)
        return CommandResult::failure_no_error;
    CmdHandlers::PlaceCreated(*light, 0, static_cast<float>(CmdHandlers::TokenToDouble(tokens[2])),
                              static_cast<float>(CmdHandlers::TokenToDouble(tokens[3])),
                              static_cast<float>(CmdHandlers::TokenToDouble(tokens[4])),
                              NHelper::checkStringEndsInZero(tokens[0]));
    return CmdHandlers::ReplaceAndAdd(older.foundEntity, light);
}

CommandResult Execute_lightMode(const ParseInfo& info)
{
    if (!NHelper::checkArgsAreNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    CoreHelper::SysVars().light_mode.setCurVal(
        static_cast<int32_t>(std::trunc(CmdHandlers::TokenToDouble(info.tokens[1]))));
    return CommandResult::success;
}

CommandResult Execute_lightApply(const ParseInfo& info)
{
    std::span<const std::wstring> view(info.tokens);
    const CTweenHelper::TweenObjs found = CTweenHelper::getTweenObjsFromTokens(view, false);
    const std::size_t switch_index = static_cast<std::size_t>(found.token_count) + 1;
    if (found.token_count <= 0 || switch_index >= view.size())
        return CommandResult::error_invalid_input;
    const std::vector<std::wstring> switch_token{view[switch_index]};
    if (!NHelper::checkArgsAreBool(switch_token, {0}))
        return CommandResult::error_invalid_input;
    const bool apply = NHelper::isTrueToken(switch_token[0]);
    for (const std::shared_ptr<NObj>& obj : found.objs)
        if (obj->getNType() == NType::model)
            static_cast<NModel&>(*obj).GetState(NStateGetMethod::PUSH)._light_apply = apply;
    return CommandResult::success;
}

}  // namespace zav::NCommands
