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
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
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

// Variables in name order, each in its saved form: name, range, type and value.
void RecordVars(std::vector<std::string>& lines, const std::string& label,
                const std::unordered_map<std::wstring, VNVar>& vars, bool dataOnly)
{
    std::map<std::wstring, const VNVar*> sorted;
    for (const auto& [name, var] : vars)
        if (!dataOnly || var.range == VNVarRange::DATA)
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

void RecordObject(std::vector<std::string>& lines, NObj& obj, const std::string& parent)
{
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
    if (auto* box = dynamic_cast<NTextbox*>(&obj))
        line += " shows \"" + NHelper::ws2s(box->getDisplayedText()) + "\"";
    lines.push_back(line);
    if (const CNode* node = state.TryGetComponent<CNode>())
        for (const auto& child : node->GetChildren())
            if (child && child->GetRunState() == NRunState::running)
                RecordObject(lines, *child, name);
}

}  // namespace

GameSnapshot GameSnapshot::Take(std::optional<Image::Image2D> frame)
{
    GameSnapshot snapshot;
    std::vector<std::string>& lines = snapshot._lines;
    snapshot._frame = std::move(frame);

    SysVars& sys = CoreHelper::SysVars();
    RecordVars(lines, "datavar", sys.user_vars.getCurVal().el, true);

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
    return snapshot;
}

::testing::AssertionResult GameSnapshot::Same(const GameSnapshot& expected, const GameSnapshot& actual, int tolerance)
{
    const size_t count = std::max(expected._lines.size(), actual._lines.size());
    for (size_t i = 0; i < count; ++i) {
        const std::string want = i < expected._lines.size() ? expected._lines[i] : "<none>";
        const std::string got = i < actual._lines.size() ? actual._lines[i] : "<none>";
        if (want != got)
            return ::testing::AssertionFailure() << "fact " << i << "\n  expected: " << want << "\n  actual:   " << got;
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
