#include "Support/GameSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Media/NMovie.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav::Testing {

namespace {

std::string Xml(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// The save form as a comparable text: the slot's date left out, and the entries of tables that
// keep no order (key triggers, events, sets of names and kinds, collider groups) sorted.
void Canonical(pugi::xml_node node)
{
    node.remove_attribute("date");
    for (pugi::xml_node child : node.children())
        Canonical(child);
    const std::string name = node.name();
    // An explicit "unlocked" entry equals none.
    if (name == "input_locked")
        for (pugi::xml_node info = node.child("info"); info;) {
            const pugi::xml_node next = info.next_sibling("info");
            if (!info.attribute("locked").as_bool())
                node.remove_child(info);
            info = next;
        }
    static const std::set<std::string> unordered = {"KeyTriggers", "Events", "_excluded_tween_types_forced", "names",
                                                    "CColliderMgr", "CInputMgr"};
    if (!unordered.contains(name))
        return;
    // The input manager writes each screen space as a pair: its name, then its key states.
    const bool pairs = name == "CInputMgr";
    std::vector<std::pair<std::string, std::vector<pugi::xml_node>>> entries;
    for (const pugi::xml_node& child : node.children()) {
        if (pairs && !entries.empty() && entries.back().second.size() == 1) {
            entries.back().first += Xml(child);
            entries.back().second.push_back(child);
        } else {
            entries.push_back({Xml(child), {child}});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [text, children] : entries)
        for (const pugi::xml_node& child : children)
            node.append_move(child);
}

// Variables in name order, each in its saved form: name, range, type and value.
void RecordVars(std::vector<std::string>& lines, const std::string& label,
                const std::unordered_map<std::wstring, VNVar>& vars, bool lastingOnly)
{
    std::map<std::wstring, const VNVar*> sorted;
    for (const auto& [name, var] : vars)
        if (!lastingOnly || var.range == VNVarRange::DATA || var.range == VNVarRange::GLOBAL ||
            var.range == VNVarRange::SYSTEM)
            sorted.emplace(name, &var);
    for (const auto& [name, var] : sorted) {
        pugi::xml_document doc;
        pugi::xml_node parent = doc.append_child("v");
        var->SaveObjToData(parent, name);
        lines.push_back(label + " " + Xml(parent));
    }
}

std::string Ids(const std::unordered_set<int32_t>& ids)
{
    const std::set<int32_t> sorted(ids.begin(), ids.end());
    return fmt::format("{}", fmt::join(sorted, ","));
}

// What a save leaves out (an ended movie, a one-shot sound) is not part of the game to compare.
void RecordObject(std::vector<std::string>& lines, NObj& obj, const std::string& parent)
{
    if (!obj.IsSaveable() || !obj.HasSaveForm())
        return;
    NState_Abstract& state = obj.GetAbstractState(NStateGetMethod::GET);
    const std::string name = NHelper::ws2s(obj.getName());
    std::string line = fmt::format("obj {} kind {} parent {}", name, static_cast<int>(obj.getNType()), parent);
    if (const CTransform* transform = state.TryGetComponent<CTransform>()) {
        const CoreMath::Vector3f at = transform->getZavPositionTLXYR();
        line += fmt::format(" x {:.1f} y {:.1f} layer {:.2f}", at.x(), at.y(), at.z());
    }
    if (const CColour* colour = state.TryGetComponent<CColour>()) {
        const CoreMath::Colour& c = colour->GetRawVal();
        line += fmt::format(" rgba {:.0f},{:.0f},{:.0f},{:.0f}", c.r, c.g, c.b, c.a);
    }
    if (const CTweenCtrl* tweens = state.TryGetComponent<CTweenCtrl>())
        for (const TweenInfo& tween : tweens->Tweens())
            line += fmt::format(" tween {} {:.0f}/{:.0f}", static_cast<int>(tween.tweenType), tween.passed_ms,
                                tween.duration_overall_ms);
    if (auto* box = dynamic_cast<NTextbox*>(&obj); box && obj.getNType() != NType::sysBacklogTextbox)
        line += " shows \"" + NHelper::ws2s(box->getDisplayedText()) + "\"";
    lines.push_back(line);
    if (const CNode* node = state.TryGetComponent<CNode>())
        for (const auto& child : node->GetChildren())
            if (child && child->GetRunState() == NRunState::running)
                RecordObject(lines, *child, name);
}

// Each saved object on a line of its own, its children after it, so a difference names the object.
// The backlog's text box is its layout scratch: hidden, laid out again by the backlog whenever it is
// shown, and saved without its glyphs. What it last held is no part of the game.
void RecordSavedObjects(std::vector<std::string>& lines, const std::string& label, const pugi::xml_node& parent)
{
    for (const pugi::xml_node& obj : parent.children("obj")) {
        pugi::xml_document copy;
        pugi::xml_node own = copy.append_copy(obj);
        own.remove_child("children");
        if (own.attribute("nType").as_int() == static_cast<int>(NType::sysBacklogTextbox))
            own.child("properties").remove_attribute("text");
        lines.push_back(label + " " + Xml(own));
        RecordSavedObjects(lines, label, obj.child("children"));
    }
}

// Every element of the save document but "Info", which only describes the slot.
void RecordSaveForm(std::vector<std::string>& lines)
{
    if (!CGameStateMgr::Exists())
        return;
    CGameStateMgr::SaveOptions options;
    options.in_memory = true;
    const std::shared_ptr<pugi::xml_document> doc = CGameStateMgr::GetInstance().BuildSaveDocument(options);
    if (!doc) {
        lines.push_back("save form: none");
        return;
    }
    Canonical(*doc);
    for (const pugi::xml_node& element : doc->children()) {
        const std::string name = element.name();
        if (name == "Info")
            continue;
        if (name == "Entities") {
            RecordSavedObjects(lines, "saved", element);
        } else if (name == "SysEntities") {
            for (const pugi::xml_node& system : element.children())
                RecordSavedObjects(lines, std::string("saved ") + system.name(), system);
        } else {
            lines.push_back("save " + name + " " + Xml(element));
        }
    }
}

void RecordBacklog(std::vector<std::string>& lines)
{
    const Entities* entities = Entities::Current();
    if (!entities || !entities->pBacklog)
        return;
    const NBacklog& backlog = *entities->pBacklog;
    for (size_t i = 0; i < backlog.GetLines().size(); ++i)
        lines.push_back(fmt::format("backlog line {} \"{}\"", i, NHelper::ws2s(backlog.GetLines()[i])));
    for (const auto& [line, voice] : backlog.GetVoiceInfos())
        lines.push_back(fmt::format("backlog voice {} {}", line, NHelper::ws2s(voice.voice_file)));
    for (const auto& [line, jump] : backlog.GetJumpPoints())
        lines.push_back(fmt::format("backlog jump {} {}", line, NHelper::ws2s(jump)));
    if (const auto& voice = backlog.GetVoiceToInsert())
        lines.push_back("backlog pending voice " + NHelper::ws2s(voice->voice_file));
    if (const auto& jump = backlog.GetJumpToInsert())
        lines.push_back("backlog pending jump " + NHelper::ws2s(*jump));
}

// A movie's clock moves with the frames drawn, so its position is the game's, to the millisecond.
void RecordMovies(std::vector<std::string>& lines)
{
    std::map<std::wstring, std::string> movies;
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithNType(NType::movie))
        if (auto* movie = dynamic_cast<NMovie*>(obj.get());
            movie && obj->GetRunState() == NRunState::running && movie->HasSaveForm())
            movies[movie->getName()] =
                fmt::format("movie {} state {} at {:.0f} ms", NHelper::ws2s(movie->getName()),
                            static_cast<int>(movie->GetState().GetComponent<CPlayable>().GetPlayState()),
                            movie->GetPositionMs());
    for (const auto& [name, line] : movies)
        lines.push_back(line);
}

}  // namespace

GameSnapshot GameSnapshot::Take(std::optional<Image::Image2D> frame)
{
    GameSnapshot snapshot;
    std::vector<std::string>& lines = snapshot._lines;
    snapshot._frame = std::move(frame);

    SysVars& sys = CoreHelper::SysVars();
    RecordVars(lines, "var", sys.user_vars.getCurVal().el, true);

    if (CParserMgr::Exists())
        for (const auto& parser : CParserMgr::GetInstance().GetParsers()) {
            lines.push_back(fmt::format("parser {} line {} state {} waits objs {} branches {} temps {}",
                                        NHelper::ws2s(parser->getCurScriptFilepath().GetFilepathFromTop()),
                                        parser->readlineno, static_cast<int>(parser->getParserState()),
                                        [&] {
                                            const auto& names = parser->_wait_obj_names.getCurVal();
                                            const std::set<std::wstring> sorted(names.begin(), names.end());
                                            std::string text;
                                            for (const auto& n : sorted)
                                                text += NHelper::ws2s(n) + ",";
                                            return text;
                                        }(),
                                        Ids(parser->waiting_for_branch_script_ids),
                                        Ids(parser->waiting_for_temp_parse_ids)));
            RecordVars(lines, "scriptvar", parser->_script_vars.getCurVal(), false);
        }

    if (const Entities* entities = Entities::Current(); entities && entities->pRoot)
        RecordObject(lines, *entities->pRoot, "-");

    pugi::xml_document tables;
    if (CCSVMgr::Exists())
        CCSVMgr::GetInstance().SaveToData(tables);
    lines.push_back("tables " + Xml(NHelperXML::childNamed(tables, L"TextTables")));

    pugi::xml_document vars;
    pugi::xml_node root = vars;
    sys.SaveToData(root);
    Canonical(vars);
    const pugi::xml_node saved = NHelperXML::childNamed(vars, L"SysVars");
    // The lock by its effect in the current screen space: an explicit "unlocked" entry equals none.
    pugi::xml_node triggers = NHelperXML::childNamed(saved, L"InputTriggers");
    triggers.remove_child("input_locked");
    const bool* locked = sys.input_locked.getCurVal().find();
    lines.push_back(fmt::format("input_locked {}", locked && *locked));
    for (const wchar_t* section : {L"Macros", L"CommandMacros", L"StringMacros", L"InputTriggers", L"Events"})
        lines.push_back(NHelper::ws2s(section) + " " + Xml(NHelperXML::childNamed(saved, section)));
    lines.push_back("screenspaces " +
                    Xml(NHelperXML::childNamed(NHelperXML::childNamed(saved, L"Settings"), L"screenSpaceStack")));
    RecordBacklog(lines);
    RecordMovies(lines);
    if (CInputMgr::Exists()) {
        const CoreMath::Vector2f mouse = CInputMgr::GetInstance().GetMouseZavPosition();
        lines.push_back(fmt::format("mouse {:.1f},{:.1f}", mouse.x(), mouse.y()));
    }
    RecordSaveForm(lines);
    return snapshot;
}

::testing::AssertionResult GameSnapshot::Same(const GameSnapshot& expected, const GameSnapshot& actual, int tolerance)
{
    if (expected._lines != actual._lines) {
        // The facts each side lacks; two of them about one thing (the same start) are shown where
        // they part.
        std::multiset<std::string> got(actual._lines.begin(), actual._lines.end());
        std::vector<std::string> onlyExpected;
        for (const std::string& line : expected._lines)
            if (const auto found = got.find(line); found != got.end())
                got.erase(found);
            else
                onlyExpected.push_back(line);
        std::vector<std::string> onlyActual;
        std::multiset<std::string> wanted(expected._lines.begin(), expected._lines.end());
        for (const std::string& line : actual._lines)
            if (const auto found = wanted.find(line); found != wanted.end())
                wanted.erase(found);
            else
                onlyActual.push_back(line);
        const auto subject = [](const std::string& line) { return line.substr(0, std::min(line.find('>'), line.size())); };
        const auto cut = [](const std::string& line, size_t from) {
            const size_t start = from > 80 ? from - 80 : 0;
            return (start > 0 ? "..." : "") + line.substr(start, 240) + (start + 240 < line.size() ? "..." : "");
        };
        auto failure = ::testing::AssertionFailure() << "the facts differ";
        if (onlyExpected.empty() && onlyActual.empty())
            failure << " in their order only";
        for (const std::string& want : onlyExpected) {
            const auto pair = std::find_if(onlyActual.begin(), onlyActual.end(),
                                           [&](const std::string& line) { return subject(line) == subject(want); });
            if (pair == onlyActual.end()) {
                failure << "\n  only expected: " << cut(want, 0);
                continue;
            }
            const size_t at = static_cast<size_t>(
                std::mismatch(want.begin(), want.end(), pair->begin(), pair->end()).first - want.begin());
            failure << "\n  differs at " << at << "\n    expected: " << cut(want, at) << "\n    actual:   "
                    << cut(*pair, at);
            onlyActual.erase(pair);
        }
        for (const std::string& line : onlyActual)
            failure << "\n  only actual:   " << cut(line, 0);
        return failure;
    }
    if (!expected._frame || !actual._frame)
        return ::testing::AssertionSuccess();
    const Image::Image2D& a = *expected._frame;
    const Image::Image2D& b = *actual._frame;
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "frame sizes differ";
    for (int y = 0; y < a.size().y; ++y)
        for (int x = 0; x < a.size().x; ++x)
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])) > tolerance)
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " channel " << c << ": " << int(a.pixel(x, y)[c])
                           << " vs " << int(b.pixel(x, y)[c]);
    return ::testing::AssertionSuccess();
}

}  // namespace zav::Testing
