/*
 * Writes the effects as nested XML elements and rebuilds them in the same order, leaving each
 * effect's own content to NShader.
 */
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

void CShaderCtrl::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CShaderCtrl");
    for (const auto& shader : _shaders)
        shader->SaveObjToData(node);
}

std::unique_ptr<CShaderCtrl> CShaderCtrl::CreateFromData(const pugi::xml_node& component_node)
{
    if (!CComponentReaderRegistry::IsElement(component_node, L"CShaderCtrl"))
        return nullptr;

    // The list is filled without SetShader or AddShader, so no pass runs here and an effect that
    // is already finished stays until the next Update.
    auto ctrl = std::make_unique<CShaderCtrl>();
    for (const pugi::xml_node& element : component_node.children()) {
        // Children in pugixml also include comments and text, which must not reach the factory.
        if (element.type() != pugi::node_element)
            continue;
        // The factory has reported a child it cannot rebuild; the list never holds an empty entry.
        if (std::unique_ptr<NShader> shader = NShader::CreateFromData(element))
            ctrl->_shaders.push_back(std::move(shader));
    }
    return ctrl;
}

}  // namespace zav
