// The tile layer in saves: the generic object element, then the map's path and the layer's name,
// from which the layer is made again and shares the one buffer of its map file.
#include "Code/80.Obj/Tilemap/NTilelayer.h"

#include "Code/81.Components/Buffers/TilemapBuffer.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NTilelayer::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"filepathFromZavTop",
                                _buffer ? _buffer->GetFilepath().GetFilepathFromTop() : std::wstring());
    NHelperXML::appendAttribute(properties, L"_layer_name", _layer_name);
    return true;
}

std::shared_ptr<NTilelayer> NTilelayer::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        CHECK_FAILED("obj_node");
        return nullptr;
    }
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    std::shared_ptr<NTilelayer> layer =
        Create(NHelperXML::attributeText(obj_node, L"name"), NHelperXML::attributeText(properties, L"filepathFromZavTop"),
               NHelperXML::attributeText(properties, L"_layer_name"));
    if (!layer) {
        CHECK_FAILED("obj");
        return nullptr;
    }
    if (!NObj::InitFromData(*layer, obj_node)) {
        CHECK_FAILED("obj->InitFromData(obj_node)");
        return nullptr;
    }
    return layer;
}

}  // namespace zav
