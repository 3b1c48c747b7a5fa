#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// Saves of any object may hold the element, so the reader is known before the first load.
[[maybe_unused]] const bool g_shaderCtrlReaderRegistered = [] {
    CComponentReaderRegistry::RegisterReader<CShaderCtrl>(L"CShaderCtrl");
    return true;
}();

}  // namespace

void CShaderCtrl::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CShaderCtrl");
    for (const auto& shader : _shaders)
        shader->SaveObjToData(node);
}

std::unique_ptr<CShaderCtrl> CShaderCtrl::CreateFromData(const pugi::xml_node& component_node)
{
    const auto tstring = [](const char* text) { return NHelper::s2ws(text); };
    CHECK(tstring(component_node.name()) == L"CShaderCtrl");
    if (tstring(component_node.name()) != L"CShaderCtrl")
        return nullptr;

    auto ctrl = std::make_unique<CShaderCtrl>();
    for (const pugi::xml_node& element : component_node.children()) {
        if (element.type() != pugi::node_element)
            continue;
        // The factory has reported a child it cannot rebuild; the list never holds an empty entry.
        if (std::unique_ptr<NShader> shader = NShader::CreateFromData(element))
            ctrl->_shaders.push_back(std::move(shader));
    }
    return ctrl;
}

}  // namespace zav
