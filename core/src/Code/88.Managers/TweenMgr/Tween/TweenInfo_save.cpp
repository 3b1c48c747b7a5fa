#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/TweenMgr/Tween/TweenInfo.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

void SaveValues(pugi::xml_node parent, const wchar_t* name, const std::vector<float>& values)
{
    pugi::xml_node list = NHelperXML::appendChild(parent, name);
    for (const float value : values)
        NHelperXML::appendAttribute(NHelperXML::appendChild(list, L"val"), L"val", value);
}

std::vector<float> LoadValues(const pugi::xml_node& parent, const wchar_t* name)
{
    std::vector<float> values;
    for (const pugi::xml_node& child : NHelperXML::childNamed(parent, name).children())
        if (child.type() == pugi::node_element)
            values.push_back(NHelperXML::attributeFloat(child, L"val"));
    return values;
}

}  // namespace

void TweenInfo::SaveToData(pugi::xml_node& parent) const
{
    pugi::xml_node node = NHelperXML::appendChild(parent, L"TweenInfo");
    NHelperXML::appendAttribute(node, L"target", GetTargetName());
    NHelperXML::appendAttribute(node, L"tweenType", static_cast<int>(tweenType));
    NHelperXML::appendAttribute(node, L"method", static_cast<int>(method));
    NHelperXML::appendAttribute(node, L"killEntityWhenDone", killEntityWhenDone);
    NHelperXML::appendAttribute(node, L"source_script_custom_id", source_script_custom_id);
    NHelperXML::appendAttribute(node, L"source_script_id", static_cast<int>(source_script_id));
    NHelperXML::appendAttribute(node, L"isSyncCmd", isSyncCmd);
    NHelperXML::appendAttribute(node, L"passed_ms", passed_ms);
    NHelperXML::appendAttribute(node, L"duration.type", static_cast<int>(duration.type));
    NHelperXML::appendAttribute(node, L"duration.time", duration.time);
    NHelperXML::appendAttribute(node, L"duration.one_frame_only", duration.one_frame_only);
    NHelperXML::appendAttribute(node, L"duration_overall_ms", duration_overall_ms);
    NHelperXML::appendAttribute(node, L"tween_loop_cmd", tween_loop_cmd);
    NHelperXML::appendAttribute(node, L"tween_play_type", static_cast<int>(tween_play_type));
    NHelperXML::appendAttribute(node, L"tween_reps_dest", static_cast<int>(tween_reps_dest));
    NHelperXML::appendAttribute(node, L"tween_reps_cur", static_cast<int>(tween_reps_cur));
    NHelperXML::appendAttribute(node, L"trigger_line", static_cast<int>(trigger_line));
    NHelperXML::appendAttribute(node, L"screenspace_name", screenspace_name);
    NHelperXML::appendAttribute(node, L"skip_condition", static_cast<int>(skip_condition));
    SaveValues(node, L"initVals", initVals);
    SaveValues(node, L"destVals", destVals);
    SaveValues(node, L"extra_data", extra_data);
}

std::unique_ptr<TweenInfo> TweenInfo::CreateFromData(const pugi::xml_node& node)
{
    if (NHelperXML::name(node) != L"TweenInfo") {
        CHECK(NHelperXML::name(node) == L"TweenInfo");
        return nullptr;
    }
    // A type no build knows would fail the applier's check on every step for as long as the tween
    // lived, and an untimed one lives for good.
    const int type = NHelperXML::attributeInt(node, L"tweenType");
    if (type < 0 || type > static_cast<int>(TweenType::Undefined)) {
        ZAV_LOG_ERROR(L"[TweenInfo::CreateFromData] invalid tweenType: {}", type);
        return nullptr;
    }

    auto tween = std::make_unique<TweenInfo>();
    tween->target = NHelperXML::attributeText(node, L"target");
    tween->tweenType = static_cast<TweenType>(type);
    tween->method = static_cast<TweenMethod>(static_cast<uint8_t>(NHelperXML::attributeInt(node, L"method")));
    tween->killEntityWhenDone = NHelperXML::attributeBool(node, L"killEntityWhenDone");
    tween->source_script_custom_id = NHelperXML::attributeText(node, L"source_script_custom_id");
    tween->source_script_id = NHelperXML::attributeInt(node, L"source_script_id");
    tween->isSyncCmd = NHelperXML::attributeBool(node, L"isSyncCmd");
    tween->passed_ms = NHelperXML::attributeDouble(node, L"passed_ms");
    tween->duration.type = static_cast<DurationType>(NHelperXML::attributeInt(node, L"duration.type"));
    tween->duration.time = NHelperXML::attributeDouble(node, L"duration.time");
    tween->duration.one_frame_only = NHelperXML::attributeBool(node, L"duration.one_frame_only");
    tween->duration_overall_ms = NHelperXML::attributeDouble(node, L"duration_overall_ms");
    tween->tween_loop_cmd = NHelperXML::attributeText(node, L"tween_loop_cmd");
    tween->tween_play_type = NHelperXML::attributeInt(node, L"tween_play_type");
    // Read as 0 when missing, like every other number here.
    tween->tween_reps_dest = NHelperXML::attributeInt(node, L"tween_reps_dest");
    tween->tween_reps_cur = NHelperXML::attributeInt(node, L"tween_reps_cur");
    tween->trigger_line = NHelperXML::attributeInt(node, L"trigger_line");
    tween->screenspace_name = NHelperXML::attributeText(node, L"screenspace_name");
    tween->skip_condition = NHelperXML::attributeInt(node, L"skip_condition");
    tween->initVals = LoadValues(node, L"initVals");
    tween->destVals = LoadValues(node, L"destVals");
    tween->extra_data = LoadValues(node, L"extra_data");
    return tween;
}

}  // namespace zav
