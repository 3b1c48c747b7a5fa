/*
 * Saves and restores the height offset, and passes it with the owning object to the path finder on
 * each last update.
 */
#include "Code/81.Components/Terrain/Terrain.h"

#include "Code/81.Components/ComponentContainer.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

void CTerrain::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CTerrain");
    NHelperXML::appendAttribute(node, L"_height_offset", _height_offset);
}

void CTerrain::Update_Last()
{
    // Without a path finder, a container or an owner the object stays where it is, and no check is
    // raised.
    if (!CPathfinderMgr::Exists() || !Is_InsideContainer())
        return;
    if (NObj* owner = GetContainer()->GetOwnerObj())
        CPathfinderMgr::GetInstance().update_transform(*owner, _height_offset);
}

std::unique_ptr<CTerrain> CTerrain::CreateFromData(const pugi::xml_node& component_node)
{
    const std::wstring name = NHelperXML::name(component_node);
    if (name != L"CTerrain") {
        // The check reports the name actually found.
        CHECK_FAILED("component_node.name() == \"CTerrain\"", name);
        return nullptr;
    }
    return std::make_unique<CTerrain>(NHelperXML::attributeFloat(component_node, L"_height_offset"));
}

}  // namespace zav
