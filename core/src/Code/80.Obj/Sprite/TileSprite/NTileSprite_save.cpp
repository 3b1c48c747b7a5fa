// The tile sprite in saves: the generic object element and an empty "properties"; the components
// keep image, cell, offset, route and tweens.
#include "Code/80.Obj/Sprite/TileSprite/NTileSprite.h"

#include "Code/89.Misc/Helper_xml.h"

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
    return NewFromData<NTileSprite>(obj_node);
}

}  // namespace zav
