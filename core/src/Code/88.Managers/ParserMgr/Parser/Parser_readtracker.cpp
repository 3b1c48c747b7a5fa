// The lines of a script the player has read, as ranges kept by the main parser and stored per script
// in the global data, and the text read method they decide (skipping stops at unread lines).

#include "Code/88.Managers/ParserMgr/Parser/Parser.h"

#include <cmath>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

namespace {

// Only the main parser in play mode tracks what was read.
bool Tracks(const Parser& parser) { return CoreHelper::CoreVars().gameplaymode.load() && parser.parserIdx == 0; }

// The settings load creates these variables; until then a missing one reads as off.
const VNVar* FindUserVar(const wchar_t* name)
{
    const auto& vars = CoreHelper::SysVars().user_vars.getCurVal().el;
    const auto found = vars.find(name);
    return found == vars.end() ? nullptr : &found->second;
}

bool UserVarOn(const wchar_t* name)
{
    const VNVar* var = FindUserVar(name);
    return var && var->GetBool();
}

// With read version 1 the end of a skip leaves the skip switch on.
bool ReadVersionIsOne()
{
    const VNVar* var = FindUserVar(L"vn_sysTextReadVersion");
    if (!var)
        return false;
    const double value = var->GetNumber();
    // Converting a double that is not finite or does not fit 64 bits to an integer is undefined in
    // C++, so such values answer false before the cast below is reached.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return false;
    // The fraction is cut and just the low byte is compared, so 1.9 and 257 both count as 1.
    return static_cast<uint8_t>(static_cast<int64_t>(value)) == 1;
}

void SwitchSkipOff()
{
    // The writable table is requested only when the switch is on, so a call with skip already off
    // changes nothing.
    if (!UserVarOn(L"vn_sysTextSkipOn"))
        return;
    auto& vars = CoreHelper::SysVars().user_vars.getCurValMod().el;
    if (auto found = vars.find(L"vn_sysTextSkipOn"); found != vars.end())
        found->second.SetFromBool(false);
}

}  // namespace

std::pair<std::optional<Parser::ReadRange>, bool> Parser::GetReadRange()
{
    if (!Tracks(*this))
        return {std::nullopt, false};
    const int32_t line = readlineno;
    // Emptiness decides here, not the result of the load, because a stored script entry may hold
    // no ranges. The seeded range is empty, so the current line still counts as unread.
    if (read_ranges.empty()) {
        LoadCurReadlineTracker();
        if (read_ranges.empty())
            read_ranges.emplace(line, line);
    }
    auto range = read_ranges.upper_bound(line);
    if (range != read_ranges.begin())
        --range;
    bool read = range->first <= line && line < range->second;
    if (line == range->second) {
        // A single unread line between two read ranges is bridged.
        const auto next = std::next(range);
        if (next != read_ranges.end() && next->first == line + 1) {
            range->second = next->second;
            read_ranges.erase(next);
            read = true;
        }
    }
    return {*range, read};
}

void Parser::UpdateSkipRange()
{
    if (!Tracks(*this) || !CoreHelper::SysVars_Exists())
        return;
    const int32_t line = readlineno;
    const auto [found, read] = GetReadRange();
    const ReadRange range = *found;

    SysVars& sys = CoreHelper::SysVars();
    const bool skipOn = UserVarOn(L"vn_sysTextSkipOn");
    const bool autoOn = UserVarOn(L"vn_sysTextAutoOn");
    // This earlier value survives only on an unread line where a running read_skip meets skip
    // method 0, which lets the skip go on.
    TextReadMethod method = sys.sysTextReadMethod;
    if (UserVarOn(L"vn_sysTextNormalForce"))
        method = TextReadMethod::normal;
    else if (read)
        method = skipOn ? TextReadMethod::read_skip : autoOn ? TextReadMethod::read_continue : TextReadMethod::normal;
    else if (!(skipOn && method == TextReadMethod::read_skip && sys.sysTextSkipMethod == 0)) {
        if (skipOn && method == TextReadMethod::read_skip && sys.sysTextSkipMethod == 1)
            ZAV_LOG(L"\n...skip fin. out of range (skipmode:{}, s:{}, l:{}) (skiprange:{}~{})",
                    static_cast<int>(sys.sysTextSkipMethod), _filepath_from_zav_top.GetFilepathFromTop(), line,
                    range.first, range.second);
        // This also clears a switch that is on while the method is not read_skip. The method
        // chosen next depends on autoOn alone.
        if (!ReadVersionIsOne())
            SwitchSkipOff();
        method = autoOn ? TextReadMethod::read_continue : TextReadMethod::normal;
    }
    sys.sysTextReadMethod = method;

    // The line before this one has now been read through.
    if (range.second + 1 == line)
        read_ranges[range.first] = line;
    else if (!read && range.second != line)
        read_ranges.emplace(line, line);
}

bool Parser::LoadCurReadlineTracker()
{
    // Cleared before anything can fail, so a false result leaves no ranges of another script
    // behind.
    read_ranges.clear();
    if (!CGameStateMgr::Exists())
        return false;
    const std::wstring& path = _filepath_from_zav_top.GetFilepathFromTop();
    const pugi::xml_node tracker =
        NHelperXML::getChildOrAdd(CGameStateMgr::GetInstance().getGlobalData(), L"ReadTracker");
    pugi::xml_node script;
    for (const pugi::xml_node& child : tracker.children()) {
        if (NHelperXML::name(child) == L"Script" && NHelperXML::attributeText(child, L"name") == path) {
            script = child;
            break;
        }
    }
    if (!script)
        return false;
    // Any element counts as a range, whatever its name; if two share a start, emplace keeps the
    // first.
    for (const pugi::xml_node& range : script.children()) {
        if (range.type() == pugi::node_element)
            read_ranges.emplace(NHelperXML::attributeInt(range, L"start"), NHelperXML::attributeInt(range, L"end"));
    }
    ZAV_LOG(L"\n\n[Parser::LoadCurReadlineTracker] loaded. filename: {}\n\n", path);
    return true;
}

// Replaces the stored entry of this script with the current ranges. Outside play mode there is
// nothing to store, which counts as success, whereas a parser other than the main one gets false.
bool Parser::SaveCurReadlineTracker()
{
    if (!CoreHelper::CoreVars().gameplaymode.load())
        return true;
    if (parserIdx != 0 || !CGameStateMgr::Exists())
        return false;
    const std::wstring& path = _filepath_from_zav_top.GetFilepathFromTop();
    pugi::xml_node tracker = NHelperXML::getChildOrAdd(CGameStateMgr::GetInstance().getGlobalData(), L"ReadTracker");
    for (const pugi::xml_node& child : tracker.children()) {
        if (NHelperXML::name(child) == L"Script" && NHelperXML::attributeText(child, L"name") == path) {
            // The loop must end here, since its iterator stands on the node just removed.
            tracker.remove_child(child);
            break;
        }
    }
    pugi::xml_node script = NHelperXML::appendChild(tracker, L"Script");
    NHelperXML::appendAttribute(script, L"name", path);
    for (const auto& [first, end] : read_ranges) {
        pugi::xml_node range = NHelperXML::appendChild(script, L"start-end");
        NHelperXML::appendAttribute(range, L"start", static_cast<int>(first));
        NHelperXML::appendAttribute(range, L"end", static_cast<int>(end));
    }
    ZAV_LOG(L"\n\n[Parser::SaveCurReadlineTracker] saved. filename: {}\n\n", path);
    return true;
}

}  // namespace zav
