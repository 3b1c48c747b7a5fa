#include "Code/81.Components/ShaderCtrl.h"

#include <algorithm>

#include <fmt/xchar.h>

#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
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

std::unique_ptr<CComponent> CShaderCtrl::Clone() const { return std::make_unique<CShaderCtrl>(*this); }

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

bool CShaderCtrl::AddShader(std::shared_ptr<NShader> shader)
{
    if (!shader) {
        ZAV_LOG_ERROR(L"[SetShader] shader is null! shader likely has invalid syntax");
        return false;
    }
    _shaders.push_back(std::move(shader));
    return true;
}

void CShaderCtrl::ClearShaders() { _shaders.clear(); }

bool CShaderCtrl::HasShaderNamed(const std::wstring& name) const
{
    return std::any_of(_shaders.begin(), _shaders.end(),
                       [&name](const std::shared_ptr<NShader>& shader) { return shader->GetName() == name; });
}

std::vector<NShader*> CShaderCtrl::GetActiveShaders() const
{
    std::vector<NShader*> active;
    active.reserve(_shaders.size());
    // An effect without a program reports its own failed check and is left out.
    for (const auto& shader : _shaders)
        if (shader->GetImpl())
            active.push_back(shader.get());
    return active;
}

}  // namespace zav
