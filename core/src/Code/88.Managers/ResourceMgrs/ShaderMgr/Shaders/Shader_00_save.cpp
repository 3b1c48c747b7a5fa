#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"

#include "Code/80.Obj/00/NObj.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NShader::SaveObjToData(pugi::xml_node& parent) const
{
    pugi::xml_node element = parent.append_child("NShader");
    SaveBaseData(element);
    return true;
}

void NShader::SaveBaseData(pugi::xml_node& element) const
{
    NHelperXML::appendAttribute(element, L"_name", _name);
    if (_target)
        NHelperXML::appendAttribute(element, L"_target_name", _target->getName());
}

void NShader::LoadBaseData(const pugi::xml_node& element)
{
    _target_name = NHelperXML::attributeText(element, L"_target_name");
}

std::unique_ptr<NShader> NShader::CreateFromData(const pugi::xml_node& element)
{
    // Until the effect kinds exist, a plain effect comes back with its name and target, so an
    // automatic layer effect survives a save.
    if (std::string_view(element.name()) != "NShader") {
        CHECK(false);
        return nullptr;
    }
    auto shader = std::make_unique<NShader>(NHelperXML::attributeText(element, L"_name"));
    shader->LoadBaseData(element);
    return shader;
}

}  // namespace zav
