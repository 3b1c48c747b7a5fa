// The tile sprite in saves: the generic object element and an empty "properties"; the components
// keep image, cell, offset, route and tweens.
#include "Code/80.Obj/Sprite/TileSprite/NTileSprite.h"

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NTileSprite::SaveObjToData(pugi::xml_node obj_node)
{
    const bool saved = NObj::SaveObjToData(obj_node);
    if (saved)
        NHelperXML::appendChild(obj_node, L"properties");
    return saved;
}

std::shared_ptr<NTileSprite> NTileSprite::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        CHECK_FAILED("obj_node");
        return nullptr;
    }
    auto sprite = std::make_shared<NTileSprite>(NHelperXML::attributeText(obj_node, L"name"));
    if (!NObj::InitFromData(*sprite, obj_node)) {
        CHECK_FAILED("obj->InitFromData(obj_node)");
        return nullptr;
    }
    return sprite;
}

}  // namespace zav
