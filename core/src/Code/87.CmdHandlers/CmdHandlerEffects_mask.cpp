// Mask objects (mask), binding objects to them (applyMask) and binding every new object (autoApplyMask).
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/Effects/Mask/NMask.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEffects.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

// The name, the image and the overlay all go through this, so quotes and brackets are treated
// alike in each of them.
std::wstring MaskEvaluated(const std::wstring& token)
{
    return CVarParserMgr::GetInstance().EvaluateBrackets(NHelper::RemoveQuotes(token), true);
}

}  // namespace

namespace NCommands {

// Creates the new mask completely before it touches an older one of the same name. A failed fetch
// or a failed Create therefore leaves the older mask in place.
CommandResult Execute_mask(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    // Passing this also shows that words 1 to 5 exist, which the unchecked indexing below relies
    // on.
    if (!NHelper::checkArgsAreNumbers(tokens, {3, 4}) || !NHelper::checkArgsAreWholeNumbers(tokens, {5}))
        return CommandResult::error_invalid_input;
    const std::wstring name = MaskEvaluated(tokens[1]);
    const CObjHelper::ObjSearchResult existing = CObjHelper::getObjWithName_andOfType(name, {NType::mask}, true);
    if (!existing.is_valid_search)
        return CommandResult::failure_no_error;

    std::wstring overlay_token;
    // Word 6 is the overlay unless it reads as a camera word. "mask m a.png 0 0 5 on_camera" has
    // no overlay and its camera word is at 6; with b.png before on_camera, the overlay is b.png
    // and the camera word is at 7.
    if (tokens.size() > 6 && !CRenderable::ParseCameraRelationship(tokens, 6).consumed)
        overlay_token = MaskEvaluated(tokens[6]);
    const std::wstring overlay = overlay_token;
    const std::wstring image = MaskEvaluated(tokens[2]);
    // Both pictures are requested before the mask is made. A result from the fetch ends the
    // command here, with nothing created yet; an empty name is skipped.
    for (const std::wstring* picture : {&image, &overlay})
        if (!picture->empty())
            if (const auto fetching = CTextureMgr::GetInstance().CommandTriggerCreateTexture_IfNeeded(
                    *picture, StreamLifetime::temporary, false))
                return *fetching;

    const std::shared_ptr<NMask> mask = NMask::Create(name, image, overlay);
    if (!mask)
        return CommandResult::failure_error_handled;
    sMask& record = mask->GetState();
    // Without a camera word the mask gets view_2d, set here and not left to the parser's own
    // value.
    const CRenderable::CameraWord word = CRenderable::ParseCameraRelationship(tokens, overlay.empty() ? 6 : 7);
    record.GetComponent<CRenderable>()._camera_relationship =
        word.present ? word.value : CameraRelationship::view_2d;
    CTransform& transform = record.GetComponent<CTransform>();
    // The numbers pass through a 32-bit integer, so the position and the layer hold no fraction.
    transform.SetCreateOriginXY(static_cast<float>(NHelper::DoubleToInt32(CmdHandlers::TokenToDouble(tokens[3]))),
                                static_cast<float>(NHelper::DoubleToInt32(CmdHandlers::TokenToDouble(tokens[4]))));
    transform.SetR(static_cast<float>(NHelper::DoubleToInt32(CmdHandlers::TokenToDouble(tokens[5]))));
    // A command word ending in zero, such as mask0, starts the mask fully transparent.
    record.GetComponent<CColour>().SetAlpha(NHelper::checkStringEndsInZero(tokens[0]) ? 0.0f : 255.0f);

    // The older mask goes just before the new one is added, so the two do not stand in the scene
    // under one name.
    if (existing.foundEntity)
        existing.foundEntity->Destroy();
    // Transform and animation ready before the first frame.
    mask->Update(0.0);
    return CObjMgr::GetInstance().AddToEntities(mask) ? CommandResult::success : CommandResult::failure_error_handled;
}

// The words after the command select the objects, and the word after the selection names the mask.
// With a selection of one word the name is at index 2.
CommandResult Execute_applyMask(const ParseInfo& info)
{
    std::span<const std::wstring> view(info.tokens);
    const CTweenHelper::TweenObjs found = CTweenHelper::getTweenObjsFromTokens(view, false);
    const std::size_t name_index = static_cast<std::size_t>(found.token_count) + 1;
    // The count is tested first because a negative one spoils the index: -1 would give name_index
    // 0, the command word itself.
    if (found.token_count <= 0 || name_index >= view.size())
        return CommandResult::error_invalid_input;
    const CObjHelper::ObjSearchResult mask =
        CObjHelper::getObjWithName_andOfType(view[name_index], {NType::mask}, true);
    if (!mask.is_valid_search)
        return CommandResult::failure_no_error;
    // A valid search that found nothing is a separate case from an invalid one: here the error is
    // logged by this command.
    if (!mask.foundEntity) {
        ZAV_LOG_ERROR(L"mask does not exist. name: '{}'", view[name_index]);
        return CommandResult::failure_error_handled;
    }
    // The command word's ending selects the type: applyMask2 gives 1, applyMask gives 0.
    const int32_t apply_type = NHelper::checkStringEndsInTwo(info.tokens[0]) ? 1 : 0;
    // Objects without a CMask are passed over silently. The first ApplyMask that fails ends the
    // loop, and objects handled before it keep their mask.
    for (const std::shared_ptr<NObj>& obj : found.objs)
        if (CMask* component = obj->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CMask>())
            if (!component->ApplyMask(mask.foundEntity, apply_type))
                return CommandResult::failure_error_handled;
    return CommandResult::success;
}

CommandResult Execute_autoApplyMask(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreBool(tokens, {1}))
        return CommandResult::error_invalid_input;
    LineTrackVar<SysVars::AutoApplyMask>& automatic = CoreHelper::SysVars().autoApplyMask;
    if (!NHelper::isTrueToken(tokens[1])) {
        // Switching off clears the name but carries mask_inverse over. The old value is read while
        // the new one is being built, before setCurVal replaces it.
        automatic.setCurVal(SysVars::AutoApplyMask{false, L"", automatic.getCurVal().mask_inverse});
        return CommandResult::success;
    }
    // This is checked after the off case, because "autoApplyMask false" is complete without a mask
    // name.
    if (tokens.size() < 3)
        return CommandResult::error_invalid_input;
    // The mask is stored by name and not looked up here, so the command succeeds even if no such
    // mask exists yet. A command word ending in two sets mask_inverse.
    automatic.setCurVal(
        SysVars::AutoApplyMask{true, MaskEvaluated(tokens[2]), NHelper::checkStringEndsInTwo(tokens[0])});
    return CommandResult::success;
}

}  // namespace NCommands

}  // namespace zav
