// Handlers of the backlog commands: its text box and buttons, the settings its recording and
// buttons read, scrolling, emptying and recording by hand.
#include <memory>
#include <optional>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/UI/Button/NButton.h"
#include "Code/80.Obj/UI/ui_structs.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// The entity set's backlog into a local of that name; without one (the headless host has none) the
// handler fails its check, which names the handler, and answers 12.
#define ZAV_BACKLOG_OR_REFUSE(backlog)                                 \
    NBacklog* const backlog = CoreHelper::Entities().pBacklog.get(); \
    if (!backlog) {                                                    \
        CHECK_FAILED("CoreHelper::Entities().pBacklog");               \
        return CommandResult::failure_error_handled;                   \
    }

CommandResult SetOffset(const ParseInfo& info, LineTrackVar<CoreMath::Vector2<int>> SysVars::*offset)
{
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1, 2}))
        return CommandResult::error_invalid_input;
    (CoreHelper::SysVars().*offset)
        .setCurVal({CmdHandlers::TokenToInt(info.tokens[1]), CmdHandlers::TokenToInt(info.tokens[2])});
    return CommandResult::success;
}

CommandResult MakeButtons(const ParseInfo& info, BtnTriggerType type)
{
    ZAV_BACKLOG_OR_REFUSE(backlog);
    UIBasicRes resources;
    if (const std::optional<CommandResult> fetched = Handle_touchableRes(info, resources))
        return *fetched;
    return backlog->create_buttons(type, resources) ? CommandResult::success : CommandResult::failure_error_handled;
}

}  // namespace

CommandResult Execute_backlogConfig(const ParseInfo& info)
{
    ZAV_BACKLOG_OR_REFUSE(backlog);
    const std::wstring name = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    const CObjHelper::ObjSearchResult found =
        CObjHelper::getObjWithName_andOfType(name, {NType::textbox, NType::sysBacklogTextbox}, true);
    const auto box = std::dynamic_pointer_cast<NTextbox>(found.foundEntity);
    if (!found.is_valid_search || !box)
        return CommandResult::failure_no_error;
    if (!box->GetState().getCurFaceInfo().getFont())
        return CommandResult::failure_no_error;
    if (!backlog->init_with_textbox(box))
        return CommandResult::failure_error_handled;
    SysVars& sys = CoreHelper::SysVars();
    if (sys.curUseTextboxName.getCurVal() == name)
        sys.curUseTextboxName.setCurVal(std::wstring());
    return CommandResult::success;
}

CommandResult Execute_backlogVoiceRes(const ParseInfo& info) { return MakeButtons(info, BtnTriggerType::backlog_voice); }

CommandResult Execute_backlogJumpRes(const ParseInfo& info) { return MakeButtons(info, BtnTriggerType::backlog_jump); }

CommandResult Execute_backlogVoiceOffset(const ParseInfo& info)
{
    return SetOffset(info, &SysVars::backlog_button_offset_voice);
}

CommandResult Execute_backlogJumpOffset(const ParseInfo& info)
{
    return SetOffset(info, &SysVars::backlog_button_offset_jump);
}

CommandResult Execute_backlogVoiceOverwrite(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::backlog_overwrite_playing_voices);
}

CommandResult Execute_backlogJumpActive(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::backlog_jump_active);
}

CommandResult Execute_backlogCurSpeaker(const ParseInfo& info)
{
    const std::wstring speaker = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    CoreHelper::SysVars().backlog_current_speaker.setCurVal(speaker);
    CoreHelper::App().setClipboardText(NHelper::ws2s(speaker));
    return CommandResult::success;
}

CommandResult Execute_backlogNewPagePrefix(const ParseInfo& info)
{
    CoreHelper::SysVars().backlog_new_page_prefix.setCurVal(CVarParserMgr::EvaluateArgument(info.tokens[1]));
    return CommandResult::success;
}

CommandResult Execute_backlog_scroll(const ParseInfo& info)
{
    if (!CoreHelper::SysVars().backlog_showing.getCurVal())
        return CommandResult::failure_no_error;
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    ZAV_BACKLOG_OR_REFUSE(backlog);
    backlog->scrollBacklog(CmdHandlers::TokenToInt(info.tokens[1]), true);
    return CommandResult::success;
}

CommandResult Execute_backlogAddLines(const ParseInfo& info)
{
    ZAV_BACKLOG_OR_REFUSE(backlog);
    if (const std::optional<CommandResult> refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (!NHelper::checkArgsAreBool(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    backlog->SetAddLines(NHelper::isTrueToken(info.tokens[1]));
    return CommandResult::success;
}

CommandResult Execute_backlogReset(const ParseInfo&)
{
    ZAV_BACKLOG_OR_REFUSE(backlog);
    if (const std::optional<CommandResult> refused = CmdHandlers::RequirePlayMode())
        return *refused;
    backlog->Reset();
    return CommandResult::success;
}

CommandResult Execute_backlogAddLineCont(const ParseInfo& info)
{
    ZAV_BACKLOG_OR_REFUSE(backlog);
    if (const std::optional<CommandResult> refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (!NHelper::checkArgsAreQuotes(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    // The backlog has logged why it refused.
    return backlog->pushNewLine(CVarParserMgr::EvaluateArgument(info.tokens[1]), false)
               ? CommandResult::success
               : CommandResult::failure_error_handled;
}

#undef ZAV_BACKLOG_OR_REFUSE

}  // namespace zav::NCommands
