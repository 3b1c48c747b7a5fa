/*
 * Writes the component as one flat element and reads it back. The element and attribute names are
 * literals repeated in both functions, so a rename on one side alone loses saved values.
 */
#include "Code/81.Components/State_Animation.h"

#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

void CState_Animation::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CState_Animation");
    NHelperXML::appendAttribute(node, L"_state_name", _state_name);
    NHelperXML::appendAttribute(node, L"_repeat", _repeat);
    NHelperXML::appendAttribute(node, L"_transition_ms", _transition_ms);
}

std::unique_ptr<CState_Animation> CState_Animation::CreateFromData(const pugi::xml_node& component_node)
{
    // The element is tested before anything is allocated, so a wrong one gives null rather than a
    // component filled with defaults.
    if (!CComponentReaderRegistry::IsElement(component_node, L"CState_Animation"))
        return nullptr;

    auto animation = std::make_unique<CState_Animation>();
    animation->_state_name = NHelperXML::attributeText(component_node, L"_state_name");
    animation->_repeat = NHelperXML::attributeBool(component_node, L"_repeat");
    animation->_transition_ms = NHelperXML::attributeDouble(component_node, L"_transition_ms");
    return animation;
}

}  // namespace zav
