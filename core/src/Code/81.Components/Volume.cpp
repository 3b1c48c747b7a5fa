#include "Code/81.Components/Volume.h"

#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

void CVolume::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CVolume");
    NHelperXML::appendAttribute(node, L"val", val);
}

std::unique_ptr<CVolume> CVolume::CreateFromData(const pugi::xml_node& component_node)
{
    if (!CComponentReaderRegistry::IsElement(component_node, L"CVolume"))
        return nullptr;

    auto volume = std::make_unique<CVolume>();
    volume->val = NHelperXML::attributeFloat(component_node, L"val");
    return volume;
}

}  // namespace zav
