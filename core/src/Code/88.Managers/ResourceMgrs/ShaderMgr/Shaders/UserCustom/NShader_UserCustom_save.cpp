#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/NShader_UserCustom.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NShader_UserCustom::SaveObjToData(pugi::xml_node& parent) const
{
    pugi::xml_node element = NHelperXML::appendChild(parent, L"NShader_UserCustom");
    SaveBaseData(element);
    NHelperXML::appendAttribute(element, L"shader_filename_in_shaders", _shader_filename);
    NHelperXML::appendAttribute(element, L"duration_ms", _duration_ms);
    NHelperXML::appendAttribute(element, L"passed_ms", _passed_ms);
    NHelperXML::appendAttribute(element, L"sync_cmd", _sync_cmd);
    NHelperXML::appendAttribute(element, L"src_script_idx", static_cast<int>(_src_script_idx));
    pugi::xml_node vars = NHelperXML::appendChild(element, L"shader_vars");
    for (const std::wstring& var : _shader_vars)
        NHelperXML::appendAttribute(NHelperXML::appendChild(vars, L"val"), L"val", var);
    return true;
}

std::unique_ptr<NShader> NShader_UserCustom::CreateFromData(const pugi::xml_node& element)
{
    const auto tstring = [](const char* text) { return NHelper::s2ws(text); };
    if (tstring(element.name()) != L"NShader_UserCustom") {
        CHECK_FAILED("tstring(shader_node.name()) == L\"NShader_UserCustom\"");
        return nullptr;
    }
    auto obj = std::make_unique<NShader_UserCustom>(NHelperXML::attributeText(element, L"_name"));
    obj->LoadBaseData(element);
    obj->_shader_filename = NHelperXML::attributeText(element, L"shader_filename_in_shaders");
    // Whole milliseconds.
    obj->_duration_ms = NHelperXML::attributeInt(element, L"duration_ms");
    obj->_passed_ms = NHelperXML::attributeInt(element, L"passed_ms");
    obj->_sync_cmd = NHelperXML::attributeBool(element, L"sync_cmd");
    obj->_src_script_idx = NHelperXML::attributeInt(element, L"src_script_idx");
    for (const pugi::xml_node& val : NHelperXML::childNamed(element, L"shader_vars").children())
        if (val.type() == pugi::node_element)
            obj->_shader_vars.push_back(NHelperXML::attributeText(val, L"val"));
    // Init has said why it built nothing: one error, and the owner's other effects load.
    if (!obj->Init())
        return nullptr;
    return obj;
}

}  // namespace zav
