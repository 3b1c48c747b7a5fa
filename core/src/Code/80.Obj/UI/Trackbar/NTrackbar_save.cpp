// The trackbar in saves: the object element with its "properties"; NTrackbar::CreateFromData.
#include "Code/80.Obj/UI/Trackbar/NTrackbar.h"

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

void SavePair(pugi::xml_node properties, std::wstring_view name, const CoreMath::Vector2i& pair)
{
    pugi::xml_node node = NHelperXML::appendChild(properties, name);
    NHelperXML::appendAttribute(node, L"x", pair.x());
    NHelperXML::appendAttribute(node, L"y", pair.y());
}

// A missing element fails its check and leaves the pair as it was.
void LoadPair(const pugi::xml_node& properties, std::wstring_view name, CoreMath::Vector2i& pair)
{
    const pugi::xml_node node = NHelperXML::childNamed(properties, name);
    if (!node) {
        CHECK_FAILED("!node.empty()");
        return;
    }
    pair = {NHelperXML::attributeInt(node, L"x"), NHelperXML::attributeInt(node, L"y")};
}

}  // namespace

bool NTrackbar::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    const sTrackbar& record = GetState();
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    UIBasicRes::SaveToData(properties, record.resources);
    SavePair(properties, L"position_range", record.position_range);
    NHelperXML::appendAttribute(properties, L"is_horizontal", record.is_horizontal);
    NHelperXML::appendAttribute(properties, L"trackVarName", std::wstring_view(record.trackVarName));
    SavePair(properties, L"trackVarRange", record.trackVarRange);
    NHelperXML::appendAttribute(properties, L"ignore_transparent_pixels", record.ignore_transparent_pixels);
    return true;
}

std::shared_ptr<NTrackbar> NTrackbar::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NTrackbar> trackbar = NewFromData<NTrackbar>(obj_node);
    if (!trackbar)
        return nullptr;
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    const std::optional<UIBasicRes> resources = UIBasicRes::LoadFromData(properties);
    if (!resources) {
        CHECK_FAILED("resources");
        return nullptr;
    }
    sTrackbar& record = trackbar->GetState();
    record.resources = *resources;
    LoadPair(properties, L"position_range", record.position_range);
    record.is_horizontal = NHelperXML::attributeBool(properties, L"is_horizontal");
    record.trackVarName = NHelperXML::attributeText(properties, L"trackVarName");
    LoadPair(properties, L"trackVarRange", record.trackVarRange);
    record.ignore_transparent_pixels = NHelperXML::attributeBool(properties, L"ignore_transparent_pixels");
    return trackbar->Init() ? trackbar : nullptr;
}

}  // namespace zav
