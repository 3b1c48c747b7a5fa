// Handlers of the text commands.
#include "Code/87.CmdHandlers/CmdHandlerText.h"

#include <algorithm>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

// Only a change is written, so reading on leaves no history entry of the user variables behind.
void SwitchUserVarOff(SysVars& sys, const wchar_t* name)
{
    const auto& current = sys.user_vars.getCurVal().el;
    if (const auto found = current.find(name); found != current.end() && !found->second.GetBool())
        return;
    auto& vars = sys.user_vars.getCurValMod().el;
    const auto [entry, created] = vars.try_emplace(name, false, VNVarRange::SYSTEM);
    if (!created)
        entry->second.SetFromBool(false);
}

}  // namespace

CommandResult Execute_textReadNormal(const ParseInfo&)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    SysVars& sys = CoreHelper::SysVars();
    sys.sysTextReadMethod = TextReadMethod::normal;
    SwitchUserVarOff(sys, L"vn_sysTextSkipOn");
    SwitchUserVarOff(sys, L"vn_sysTextAutoOn");
    if (CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser())
        CParserMgr::GetInstance().MainParser()->UpdateSkipRange();
    return CommandResult::success;
}

}  // namespace zav::NCommands

namespace zav::CmdHandlers {

namespace {

// The last token of a colour read at index: the "#" form is one token, the decimal form three, or
// four with its alpha.
int ColourTokensLastIndex(const NHelper::Args& tokens, int index, const NHelper::ColourArg& colour)
{
    if (colour.fromHex)
        return index;
    const bool alpha = index + 3 < static_cast<int>(tokens.size()) &&
                       NHelper::checkStringIsNumber(tokens[static_cast<size_t>(index) + 3]);
    return index + (alpha ? 3 : 2);
}

}  // namespace

std::optional<ColourTokensResult> ParseColourFromTokens(const ParseInfo& info)
{
    const NHelper::Args& t = info.tokens;
    const int n = static_cast<int>(t.size());
    ColourTokensResult result;
    int s = 1;
    if (n > 1 && !NHelper::checkStringIsNumber(t[1])) {
        result.uses_textbox_name = t[1].empty() || t[1].front() != L'#';
        s = result.uses_textbox_name ? 2 : 1;
    }
    if (n > 0 && CCommandMgr::Exists() && CCommandMgr::GetInstance().Commands().textShadow->tokenMatches(t[0]))
        s += 2;
    if (s >= n)
        return std::nullopt;

    const NHelper::ColourArg colour0 = NHelper::getColourFromArg(t, s);
    if (colour0.failed)
        return std::nullopt;
    result.info.colour0 = colour0.colour;
    result.info.colour0_stop = 1.0f;
    result.info.colour1 = CoreMath::Colour::White;
    result.last_idx_included = ColourTokensLastIndex(t, s, colour0);

    for (int p = result.last_idx_included + 1; p < n; ++p) {
        if (!NHelper::checkStringIsScaleToken(t[static_cast<size_t>(p)]))
            continue;
        result.info.colour0_stop =
            std::clamp(NHelper::getScaleFromScaleToken(t[static_cast<size_t>(p)]) / 100.0f, 0.0f, 1.0f);
        const NHelper::ColourArg colour1 = NHelper::getColourFromArg(t, p + 1);
        if (colour1.failed)
            return std::nullopt;
        result.info.colour1 = colour1.colour;
        result.last_idx_included = ColourTokensLastIndex(t, p + 1, colour1);
        break;
    }
    return result;
}

}  // namespace zav::CmdHandlers
