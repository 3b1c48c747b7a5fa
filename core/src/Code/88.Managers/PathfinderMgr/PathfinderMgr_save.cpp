/*
 * Stores the walk area as its name alone and restores it from there; the grid, the terrain and the
 * held cells are not saved, because binding the named object again rebuilds them.
 */
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool CPathfinderMgr::SaveToData(pugi::xml_node parent)
{
    pugi::xml_node node = NHelperXML::appendChild(parent, L"CPathfinderMgr");
    NHelperXML::appendAttribute(node, L"_walk_tilelayer_name", std::wstring_view(_walk_tilelayer_name.getCurVal()));
    return true;
}

bool CPathfinderMgr::CreateFromData(const pugi::xml_node& parent)
{
    const pugi::xml_node node = NHelperXML::childNamed(parent, L"CPathfinderMgr");
    // Tested before anything is set, so a missing element leaves the present binding untouched.
    if (!node) {
        CHECK_FAILED("node");
        return false;
    }
    _walk_tilelayer_name.setCurVal(NHelperXML::attributeText(node, L"_walk_tilelayer_name"));
    // The loader's Update binds the object of that name afresh.
    _walk_area_ref.reset();
    return true;
}

}  // namespace zav
