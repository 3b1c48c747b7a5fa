// Handlers of the commands that clear text boxes or show their text again: the explicit-clear
// switch, clearing, popping characters, letting the text flow in again and repeating it.
#include <cstdint>
#include <memory>
#include <string>

#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerText.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

CommandResult Execute_textExplicitClear(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::textExplicitClear);
}

CommandResult Execute_textClear(const ParseInfo& info)
{
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, info.tokens.size() == 2)) {
        box->GetState(NStateGetMethod::PUSH);
        box->SetText(L"", false, info.is_skippable_line);
    }
    return CommandResult::success;
}

CommandResult Execute_textPop(const ParseInfo& info)
{
    const bool named = info.tokens.size() == 3;
    const int at = named ? 2 : 1;
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {at}))
        return CommandResult::error_invalid_input;
    const int32_t count = CmdHandlers::TokenToInt(info.tokens[static_cast<size_t>(at)]);
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        sTextbox& state = box->GetState(NStateGetMethod::PUSH);
        // A count may be far larger than the text; an empty box has nothing left to pop.
        for (int32_t i = 0; i < count && !state.getString().empty(); ++i)
            state.PopLastChar();
    }
    return CommandResult::success;
}

CommandResult Execute_textRedisplay(const ParseInfo& info)
{
    // A third token is accepted and ignored.
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, info.tokens.size() >= 2)) {
        TextboxFormatSettings& settings = box->GetState(NStateGetMethod::PUSH).formatSettings;
        // A text object shows its text at once; to flow in again it follows the system speed.
        if (box->getNType() == NType::text && settings.textSpeed == 0)
            settings.textSpeed.reset();
        box->RestartFlow();
    }
    return CommandResult::success;
}

CommandResult Execute_textRepeat(const ParseInfo& info)
{
    const bool named = info.tokens.size() == 3;
    const int at = named ? 2 : 1;
    if (!NHelper::checkArgsAreBool(info.tokens, {at}))
        return CommandResult::error_invalid_input;
    const bool repeat = NHelper::isTrueToken(info.tokens[static_cast<size_t>(at)]);
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named))
        box->GetState(NStateGetMethod::PUSH).formatSettings.repeat_display = repeat;
    return CommandResult::success;
}

}  // namespace zav::NCommands
