#include "Code/81.Components/Volume.h"

#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

void CVolume::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CVolume");
    NHelperXML::appendAttribute(node, L"val", val);
}

std::unique_ptr<CVolume> CVolume::CreateFromData(const pugi::xml_node& component_node)
{
    const auto tstring = [](const char* text) { return NHelper::s2ws(text); };
    CHECK(tstring(component_node.name()) == L"CVolume");
    if (tstring(component_node.name()) != L"CVolume")
        return nullptr;

    auto volume = std::make_unique<CVolume>();
    volume->val = NHelperXML::attributeFloat(component_node, L"val");
    return volume;
}

}  // namespace zav
