// Handler of the trackbar command.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Code/80.Obj/UI/Trackbar/NTrackbar.h"
#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlerUI.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

CommandResult Execute_trackbar(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(name, {NType::trackbar}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;

    Parser* parser = CParserMgr::Exists() ? CParserMgr::GetInstance().CurParser() : nullptr;
    // Filled before the line's images replace the defaults, so a filled image keeps the default.
    UIBasicRes res = UIBasicRes::FillDefaults(parser ? parser->touchable_res.getCurVal() : UIBasicRes{});
    std::wstring UIBasicRes::*const images[] = {&UIBasicRes::image_untouched, &UIBasicRes::image_touched,
                                                &UIBasicRes::image_clicked};
    size_t i = 2;
    for (; i < 5; ++i) {
        if (NHelper::checkStringIsNumber(tokens[i]))
            break;
        res.*images[i - 2] = CVarParserMgr::EvaluateArgument(tokens[i]);
    }
    res = UIBasicRes::FillDefaults(res);
    const auto at = [i](size_t offset) { return static_cast<int32_t>(i + offset); };
    if (!NHelper::checkArgsAreNumbers(tokens, {at(0), at(1), at(2), at(4), at(6), at(7)}))
        return CommandResult::error_invalid_input;
    const int32_t length = CmdHandlers::TokenToInt(tokens[i + 4]);
    const int32_t rangeStart = CmdHandlers::TokenToInt(tokens[i + 6]);
    const int32_t rangeEnd = CmdHandlers::TokenToInt(tokens[i + 7]);
    // A track without length or a range without width would divide by zero.
    if (length < 1 || rangeStart == rangeEnd)
        return CommandResult::error_invalid_input;

    const std::span<const std::wstring> view(tokens);
    const bool ignoreTrans = CCommandHelper::tokenIsCmdOption(view, at(8), L"ignoreTrans");
    if (const std::optional<CommandResult> fetching =
            UIBasicRes::CommandTriggerFetchResources_IfNeeded(res, ignoreTrans))
        return *fetching;
    int32_t next = ignoreTrans ? at(9) : at(8);
    const CRenderable::CameraWord camera = CRenderable::ParseCameraRelationship(view, next);
    if (camera.consumed)
        ++next;

    const std::shared_ptr<NTrackbar> trackbar = NTrackbar::Create(
        name, CmdHandlers::TokenToInt(tokens[i]), CmdHandlers::TokenToInt(tokens[i + 1]),
        CmdHandlers::TokenToInt(tokens[i + 2]), CCommandHelper::tokenIsCmdOption(view, at(3), L"horizontal"), length,
        tokens[i + 5], rangeStart, rangeEnd, res, camera.present ? camera.value : CameraRelationship::camera_default);
    if (!trackbar)
        return CommandResult::failure_error_handled;
    trackbar->SetIgnoreTransparentPixels(ignoreTrans);
    sTrackbar& record = trackbar->GetState();
    record.GetComponent<CColour>().SetAlpha(NHelper::checkStringEndsInZero(tokens[0]) ? 0.0f : 255.0f);
    record.GetComponent<CClickable>().GetData().on_clicked_up_zav_command =
        static_cast<size_t>(next) < tokens.size() ? ParseHandler::JoinTokensFrom(tokens, static_cast<size_t>(next))
                                                  : std::wstring();
    return CmdHandlers::ReplaceAndAdd(older.foundEntity, trackbar);
}

}  // namespace zav::NCommands
