// The button in saves: the object element with its "properties"; NButton::CreateFromData.
#include "Code/80.Obj/UI/Button/NButton.h"

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

void SaveRect(pugi::xml_node node, const wchar_t* prefix, const CoreMath::Rect<float>& rect)
{
    const std::wstring name(prefix);
    NHelperXML::appendAttribute(node, name + L":left", rect.x);
    NHelperXML::appendAttribute(node, name + L":top", rect.y);
    NHelperXML::appendAttribute(node, name + L":width", rect.w);
    NHelperXML::appendAttribute(node, name + L":height", rect.h);
}

CoreMath::Rect<float> LoadRect(const pugi::xml_node& node, const wchar_t* prefix)
{
    const std::wstring name(prefix);
    return {NHelperXML::attributeFloat(node, name + L":left"), NHelperXML::attributeFloat(node, name + L":top"),
            NHelperXML::attributeFloat(node, name + L":width"), NHelperXML::attributeFloat(node, name + L":height")};
}

bool HasAttribute(const pugi::xml_node& node, std::wstring_view attribute)
{
    return !NHelperXML::attributeText(node, attribute).empty();
}

}  // namespace

bool NButton::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    const sButton& record = GetState();
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"triggerType", static_cast<int>(triggerType));
    NHelperXML::appendAttribute(properties, L"_ignore_trans", _ignore_trans);
    UIBasicRes::SaveToData(properties, record.resources);
    SaveRect(properties, L"touchArea", record.touchArea);
    if (record.touchAreaScreen)
        SaveRect(properties, L"touchAreaScreen", *record.touchAreaScreen);
    NHelperXML::appendAttribute(properties, L"highlightCondition", std::wstring_view(record.highlightCondition));
    // A loaded backlog button keeps its entry: without it, it would stand for no entry at all.
    if (_backlog_id >= 0)
        NHelperXML::appendAttribute(properties, L"_backlog_id", _backlog_id);
    return true;
}

std::shared_ptr<NButton> NButton::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        CHECK_FAILED("obj_node");
        return nullptr;
    }
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    const std::optional<UIBasicRes> resources = UIBasicRes::LoadFromData(properties);
    if (!resources) {
        CHECK_FAILED("resources");
        return nullptr;
    }
    const std::shared_ptr<NButton> obj =
        Restored(LoadImages(NHelperXML::attributeText(obj_node, L"name"), *resources), obj_node);
    if (!obj)
        return nullptr;
    obj->triggerType = static_cast<BtnTriggerType>(NHelperXML::attributeInt(properties, L"triggerType"));
    obj->_ignore_trans = NHelperXML::attributeBool(properties, L"_ignore_trans");
    if (HasAttribute(properties, L"_backlog_id"))
        obj->_backlog_id = NHelperXML::attributeInt(properties, L"_backlog_id");
    sButton& record = obj->GetState();
    record.touchArea = LoadRect(properties, L"touchArea");
    if (HasAttribute(properties, L"touchAreaScreen:left"))
        record.touchAreaScreen = LoadRect(properties, L"touchAreaScreen");
    record.highlightCondition = NHelperXML::attributeText(properties, L"highlightCondition");
    obj->Init_BtnState();
    return obj;
}

}  // namespace zav
