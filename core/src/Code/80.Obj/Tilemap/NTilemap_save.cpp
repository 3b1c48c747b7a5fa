// The tile map in saves: the generic object element is all it writes; its layers are its saved
// children.
#include "Code/80.Obj/Tilemap/NTilemap.h"

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

std::shared_ptr<NTilemap> NTilemap::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        CHECK_FAILED("obj_node");
        return nullptr;
    }
    auto map = std::make_shared<NTilemap>(NHelperXML::attributeText(obj_node, L"name"));
    if (!NObj::InitFromData(*map, obj_node)) {
        CHECK_FAILED("obj->InitFromData(obj_node)");
        return nullptr;
    }
    return map;
}

}  // namespace zav
