#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

std::optional<CoreMath::Vector3f> CPathfinderMgr::TileToWorld(int32_t /*column*/, int32_t /*row*/)
{
    ZAV_LOG_ERROR(L"attempting to get pixel info from walkarea, without walkarea object");
    return std::nullopt;
}

std::optional<CoreMath::Vector2i> CPathfinderMgr::TileToPixel(int32_t /*column*/, int32_t /*row*/)
{
    ZAV_LOG_ERROR(L"attempting to get pixel info from walkarea, without walkarea object");
    return std::nullopt;
}

bool CPathfinderMgr::SaveToData(pugi::xml_node parent)
{
    pugi::xml_node node = NHelperXML::appendChild(parent, L"CPathfinderMgr");
    NHelperXML::appendAttribute(node, L"_walk_tilelayer_name", std::wstring_view(_walk_tilelayer_name));
    return static_cast<bool>(node);
}

bool CPathfinderMgr::CreateFromData(const pugi::xml_node& parent)
{
    const pugi::xml_node node = NHelperXML::childNamed(parent, L"CPathfinderMgr");
    if (!node)
        return false;
    _walk_tilelayer_name = NHelperXML::attributeText(node, L"_walk_tilelayer_name");
    return true;
}

}  // namespace zav
