/*
 * Saves and restores an object's mask as a name and an apply type, and binds a live mask object to
 * them.
 */
#include "Code/81.Components/Mask.h"

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

void CMask::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CMask");
    // CreateFromData reads these same attribute names, so both methods must change together.
    NHelperXML::appendAttribute(node, L"mask_name", mask_name);
    NHelperXML::appendAttribute(node, L"apply_type", static_cast<int>(apply_type));
}

std::unique_ptr<CMask> CMask::CreateFromData(const pugi::xml_node& component_node)
{
    if (!CComponentReaderRegistry::IsElement(component_node, L"CMask"))
        return nullptr;

    auto mask = std::make_unique<CMask>();
    mask->mask_name = NHelperXML::attributeText(component_node, L"mask_name");
    mask->apply_type = NHelperXML::attributeInt(component_node, L"apply_type");
    return mask;
}

bool CMask::ApplyMask(const std::shared_ptr<NObj>& mask, int32_t type)
{
    // A null mask unbinds: reference and name are emptied, yet the type is still stored and the
    // result is true.
    _mask_obj = mask;
    mask_name = mask ? mask->getName() : std::wstring();
    apply_type = type;
    return true;
}

}  // namespace zav
