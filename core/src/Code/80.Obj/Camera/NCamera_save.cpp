// The camera in saves: NCamera::SaveObjToData and NCamera::CreateFromData.
#include "Code/80.Obj/Camera/NCamera.h"

#include "Code/89.Misc/Helper_xml.h"

namespace zav {

namespace {

void SaveCameraRange(pugi::xml_node properties, std::wstring_view name, const std::optional<CoreMath::Vector2f>& range)
{
    if (range)
        range->SaveToData(NHelperXML::appendChild(properties, name));
}

void LoadCameraRange(const pugi::xml_node& properties, std::wstring_view name, std::optional<CoreMath::Vector2f>& range)
{
    const pugi::xml_node node = NHelperXML::childNamed(properties, name);
    if (node)
        range = CoreMath::Vector2f(node);
}

// A missing number keeps the value the camera was made with: a save without its mode must not come
// back in the 3D view or with near and far planes of 0.
void LoadCameraFloat(const pugi::xml_node& properties, std::wstring_view name, float& value)
{
    if (!NHelperXML::attributeText(properties, name).empty())
        value = NHelperXML::attributeFloat(properties, name);
}

}  // namespace

bool NCamera::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    const sCamera& record = GetState();
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"_mode.type", static_cast<int>(record._mode.type));
    NHelperXML::appendAttribute(properties, L"_mode._near", record._mode._near);
    NHelperXML::appendAttribute(properties, L"_mode._far", record._mode._far);

    const CameraFollowSettings& follow = record._follow_settings;
    NHelperXML::appendAttribute(properties, L"_follow_settings.target_name", follow.target_name);
    follow.follow_xyr.SaveToData(NHelperXML::appendChild(properties, L"_follow_settings.follow_xyr"));
    follow.offset_xyr.SaveToData(NHelperXML::appendChild(properties, L"_follow_settings.offset_xyr"));
    NHelperXML::appendAttribute(properties, L"_follow_settings.approx_time_to_target_ms",
                                follow.approx_time_to_target_ms);

    const CameraFollowSettings3D& follow3d = record._follow_settings3d;
    NHelperXML::appendAttribute(properties, L"_follow_settings3d.target_name", follow3d.target_name);
    NHelperXML::appendAttribute(properties, L"_follow_settings3d.distance", follow3d.distance);
    follow3d.extra_rotation.SaveToData(NHelperXML::appendChild(properties, L"_follow_settings3d.extra_rotation"));
    follow3d.offset.SaveToData(NHelperXML::appendChild(properties, L"_follow_settings3d.offset"));
    NHelperXML::appendAttribute(properties, L"_follow_settings3d.approx_time_to_target_ms",
                                follow3d.approx_time_to_target_ms);

    SaveCameraRange(properties, L"_range_x", record._range_x);
    SaveCameraRange(properties, L"_range_y", record._range_y);
    SaveCameraRange(properties, L"_range_r", record._range_r);
    return true;
}

std::shared_ptr<NCamera> NCamera::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NCamera> camera =
        MadeFromData(obj_node, [](const std::wstring&, const pugi::xml_node&) { return Create(); });
    if (!camera)
        return nullptr;
    sCamera& record = camera->GetState();
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    if (!NHelperXML::attributeText(properties, L"_mode.type").empty())
        record._mode.type = NHelperXML::attributeInt(properties, L"_mode.type");
    LoadCameraFloat(properties, L"_mode._near", record._mode._near);
    LoadCameraFloat(properties, L"_mode._far", record._mode._far);

    CameraFollowSettings& follow = record._follow_settings;
    follow.target_name = NHelperXML::attributeText(properties, L"_follow_settings.target_name");
    follow.follow_xyr.LoadFromData(NHelperXML::childNamed(properties, L"_follow_settings.follow_xyr"));
    follow.offset_xyr.LoadFromData(NHelperXML::childNamed(properties, L"_follow_settings.offset_xyr"));
    LoadCameraFloat(properties, L"_follow_settings.approx_time_to_target_ms", follow.approx_time_to_target_ms);

    CameraFollowSettings3D& follow3d = record._follow_settings3d;
    follow3d.target_name = NHelperXML::attributeText(properties, L"_follow_settings3d.target_name");
    LoadCameraFloat(properties, L"_follow_settings3d.distance", follow3d.distance);
    follow3d.extra_rotation.LoadFromData(NHelperXML::childNamed(properties, L"_follow_settings3d.extra_rotation"));
    follow3d.offset.LoadFromData(NHelperXML::childNamed(properties, L"_follow_settings3d.offset"));
    LoadCameraFloat(properties, L"_follow_settings3d.approx_time_to_target_ms", follow3d.approx_time_to_target_ms);

    LoadCameraRange(properties, L"_range_x", record._range_x);
    LoadCameraRange(properties, L"_range_y", record._range_y);
    LoadCameraRange(properties, L"_range_r", record._range_r);
    return camera;
}

}  // namespace zav
