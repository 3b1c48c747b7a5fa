#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ImageTransition/NShader_ImageTransition.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NShader_ImageTransition::SaveObjToData(pugi::xml_node& parent) const
{
    pugi::xml_node element = NHelperXML::appendChild(parent, L"NShader_ImageTransition");
    SaveBaseData(element);
    NHelperXML::appendAttribute(element, L"dest_texture_name_in_images", _dest_texture_name);
    NHelperXML::appendAttribute(element, L"alpha_texture_name_in_images", _alpha_texture_name);
    NHelperXML::appendAttribute(element, L"duration_ms", _duration_ms);
    NHelperXML::appendAttribute(element, L"passed_ms", _passed_ms);
    NHelperXML::appendAttribute(element, L"sync_cmd", _sync_cmd);
    NHelperXML::appendAttribute(element, L"src_script_idx", static_cast<int>(_src_script_idx));
    return true;
}

std::unique_ptr<NShader> NShader_ImageTransition::CreateFromData(const pugi::xml_node& element)
{
    const auto tstring = [](const char* text) { return NHelper::s2ws(text); };
    if (tstring(element.name()) != L"NShader_ImageTransition") {
        CHECK_FAILED("tstring(shader_node.name()) == L\"NShader_ImageTransition\"");
        return nullptr;
    }
    auto obj = std::make_unique<NShader_ImageTransition>(NHelperXML::attributeText(element, L"_name"));
    obj->LoadBaseData(element);
    obj->_dest_texture_name = NHelperXML::attributeText(element, L"dest_texture_name_in_images");
    obj->_alpha_texture_name = NHelperXML::attributeText(element, L"alpha_texture_name_in_images");
    // Whole milliseconds.
    obj->_duration_ms = NHelperXML::attributeInt(element, L"duration_ms");
    obj->_passed_ms = NHelperXML::attributeInt(element, L"passed_ms");
    obj->_sync_cmd = NHelperXML::attributeBool(element, L"sync_cmd");
    obj->_src_script_idx = NHelperXML::attributeInt(element, L"src_script_idx");
    if (obj->_name != L"vn_imageTransition" && obj->_name != L"vn_imageTransition_alpha") {
        ZAV_LOG_ERROR(L"saved effect 'NShader_ImageTransition' names no program: '{}'", obj->_name);
        return nullptr;
    }
    // The target is found by name later; a missing destination still runs, as saved.
    obj->Init();
    return obj;
}

}  // namespace zav
