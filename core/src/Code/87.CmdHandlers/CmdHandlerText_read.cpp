// Handlers of the reading modes: skipping read text, auto reading, normal reading, the skip method
// kept in the player's settings, the fade of read text and whether continueRead restores normal
// reading. The parser re-derives its read method from the variables after each change.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlerText.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// Only a change is written, so reading on leaves no history entry of the user variables behind.
void ReadSetUserBool(SysVars& sys, const wchar_t* name, bool value)
{
    const auto& current = sys.user_vars.getCurVal().el;
    // A variable that does not exist yet counts as a change, so even false creates it.
    if (const auto found = current.find(name); found != current.end() && found->second.GetBool() == value)
        return;
    auto& vars = sys.user_vars.getCurValMod().el;
    // try_emplace leaves an existing entry alone, so the value is then set separately. The SYSTEM
    // range is given only to a variable created here.
    const auto [entry, created] = vars.try_emplace(name, value, VNVarRange::SYSTEM);
    if (!created)
        entry->second.SetFromBool(value);
}

void SwitchUserVarOff(SysVars& sys, const wchar_t* name) { ReadSetUserBool(sys, name, false); }

// Unlike ReadSetUserBool this writes even when the value is unchanged, so each call asks for the
// modifiable variables.
void ReadSetUserNumber(SysVars& sys, const wchar_t* name, int32_t value)
{
    auto& vars = sys.user_vars.getCurValMod().el;
    const auto [entry, created] = vars.try_emplace(name, static_cast<float>(value), VNVarRange::SYSTEM);
    if (!created)
        entry->second.SetFromNum(static_cast<float>(value));
}

// vn_sysTextReadVersion: 0 when it was never set.
int32_t ReadRuleVersion(SysVars& sys)
{
    const auto& vars = sys.user_vars.getCurVal().el;
    const auto found = vars.find(L"vn_sysTextReadVersion");
    return found == vars.end() ? 0 : static_cast<int32_t>(found->second.GetNumber());
}

// Acts on the main parser, whichever parser ran the command, and does nothing when there is none.
// Callers write their variables first, since the update has to see the new values.
void ReadUpdateSkipRange()
{
    if (CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser())
        CParserMgr::GetInstance().MainParser()->UpdateSkipRange();
}

// The flag of a one-flag reading command; empty after the refusal to return.
std::optional<bool> ReadModeFlag(const ParseInfo& info, CommandResult& refusal)
{
    // The mode is tested before the argument, so outside play mode a malformed flag still gets the
    // play mode refusal.
    if (auto refused = CmdHandlers::RequirePlayMode()) {
        refusal = *refused;
        return std::nullopt;
    }
    if (!NHelper::checkArgsAreBool(info.tokens, {1})) {
        refusal = CommandResult::error_invalid_input;
        return std::nullopt;
    }
    // A false flag is a filled optional, distinct from the empty one that means refusal. Callers
    // must test for presence before looking at the value.
    return NHelper::isTrueToken(info.tokens[1]);
}

// textReadSkip and textReadAuto: the mode's switch on (under rule version 0 the other mode's off,
// and skipping also sets the read method) or off.
CommandResult SwitchReadMode(const ParseInfo& info, const wchar_t* mode, const wchar_t* other, bool skip)
{
    CommandResult refusal = CommandResult::success;
    const std::optional<bool> on = ReadModeFlag(info, refusal);
    if (!on)
        return refusal;
    SysVars& sys = CoreHelper::SysVars();
    if (*on) {
        if (skip)
            sys.sysTextReadMethod = TextReadMethod::read_skip;
        ReadSetUserBool(sys, mode, true);
        // With rule version 0, switching skip on turns auto off and the reverse. With version 1
        // the other variable is left alone, so both can be on together.
        if (ReadRuleVersion(sys) == 0)
            SwitchUserVarOff(sys, other);
    } else {
        // Only this mode's variable is cleared; sysTextReadMethod and the other mode are not
        // touched here.
        SwitchUserVarOff(sys, mode);
    }
    ReadUpdateSkipRange();
    return CommandResult::success;
}

}  // namespace

CommandResult Execute_textReadAlpha(const ParseInfo& info)
{
    const std::vector<std::wstring>& t = info.tokens;
    // The first argument decides the form: `cmd 128 500` has a number there, so alpha is 128 and
    // the time 500 for the unnamed targets, while `cmd box 128` names the box and leaves the time
    // at 0. A box whose name is a number cannot be addressed this way.
    const bool named = !NHelper::checkStringIsNumber(t[1]);
    const int at = named ? 2 : 1;
    if (!NHelper::checkArgsAreWholeNumbers(t, {at}))
        return CommandResult::error_invalid_input;
    const int32_t alpha = CmdHandlers::TokenToInt(t[static_cast<size_t>(at)]);
    // The check also guards the read when the line ends after the alpha value.
    const int32_t ms =
        NHelper::checkArgsAreNumbers(t, {at + 1}) ? CmdHandlers::TokenToInt(t[static_cast<size_t>(at) + 1]) : 0;
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        TextboxFormatSettings& settings = box->GetState(NStateGetMethod::PUSH).formatSettings;
        settings.read_transition_dest_alpha = alpha;
        settings.read_transition_ms = ms;
    }
    return CommandResult::success;
}

// The stored number decides in SwitchReadMode whether skip and auto exclude each other. A game
// that never runs this command behaves as version 0.
CommandResult Execute_textReadVersion(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    const int32_t version = CmdHandlers::TokenToInt(info.tokens[1]);
    // Refused before anything is stored, so the variable is only ever set to 0 or 1 from here.
    if (version != 0 && version != 1)
        return CommandResult::error_invalid_input;
    ReadSetUserNumber(CoreHelper::SysVars(), L"vn_sysTextReadVersion", version);
    ReadUpdateSkipRange();
    return CommandResult::success;
}

// The true at the end makes switching on also set the read method to read_skip; the auto command
// passes false and leaves the method as it is.
CommandResult Execute_textReadSkip(const ParseInfo& info)
{
    return SwitchReadMode(info, L"vn_sysTextSkipOn", L"vn_sysTextAutoOn", true);
}

CommandResult Execute_textReadAuto(const ParseInfo& info)
{
    return SwitchReadMode(info, L"vn_sysTextAutoOn", L"vn_sysTextSkipOn", false);
}

// Clears both modes whatever the rule version, and sets the read method directly, which switching
// a single mode off does not do.
CommandResult Execute_textReadNormal(const ParseInfo&)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    SysVars& sys = CoreHelper::SysVars();
    sys.sysTextReadMethod = TextReadMethod::normal;
    SwitchUserVarOff(sys, L"vn_sysTextSkipOn");
    SwitchUserVarOff(sys, L"vn_sysTextAutoOn");
    ReadUpdateSkipRange();
    return CommandResult::success;
}

// Stores only its own flag; the skip and auto variables keep their values.
CommandResult Execute_textReadNormalForce(const ParseInfo& info)
{
    CommandResult refusal = CommandResult::success;
    const std::optional<bool> on = ReadModeFlag(info, refusal);
    if (!on)
        return refusal;
    ReadSetUserBool(CoreHelper::SysVars(), L"vn_sysTextNormalForce", *on);
    ReadUpdateSkipRange();
    return CommandResult::success;
}

// Changes the value in memory, then the player's settings, then runs the variables' update. The
// number is narrowed to a signed byte, so 200 is held as -56.
CommandResult Execute_textSkipMode(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    SysVars& sys = CoreHelper::SysVars();
    // The low byte, as the settings keep it.
    sys.sysTextSkipMethod = static_cast<int8_t>(static_cast<uint8_t>(CmdHandlers::TokenToInt(info.tokens[1])));
    {
        // Releasing the holder writes the player's settings file.
        const std::shared_ptr<NHelperXML::XmlAutoSave> config_ = NHelperXML::getConfigSettings_autoSave();
        // The value in memory has already changed at this point, so a failure here loses only the
        // saved copy.
        if (!config_) {
            CHECK_FAILED("config_");
            return CommandResult::failure_error_handled;
        }
        NHelperXML::XmlAutoSave& config = *config_;
        // The GameSettings node is created on first use, beside the settings node, and only when
        // that one exists.
        if (!config.gameSettings && config.settings)
            config.gameSettings = NHelperXML::getChildOrAdd(config.settings.parent(), L"GameSettings");
        // Written from the narrowed member rather than the token, so the file and memory hold the
        // same number.
        NHelperXML::setAttribute(config.gameSettings, L"vn_sysTextSkipMethod", static_cast<int>(sys.sysTextSkipMethod));
    }
    // Placed after the block, so the holder is let go before the update runs.
    sys.Update(0);
    return CommandResult::success;
}

// Unlike the other switches of the reading modes, this one does no play mode check of its own and
// leaves the skip range alone.
CommandResult Execute_restoreReadOnContinue(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::restoreReadOnContinue);
}

}  // namespace zav::NCommands
