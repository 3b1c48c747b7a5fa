// The tile layer in saves: the generic object element, then the map's path and the layer's name,
// from which the layer is made again and shares the one buffer of its map file.
#include "Code/80.Obj/Tilemap/NTilelayer.h"

#include "Code/81.Components/Buffers/TilemapBuffer.h"
#include "Code/89.Misc/Helper_xml.h"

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
    return MadeFromData(obj_node, [](const std::wstring& name, const pugi::xml_node& properties) {
        return Create(name, NHelperXML::attributeText(properties, L"filepathFromZavTop"),
                      NHelperXML::attributeText(properties, L"_layer_name"));
    });
}

}  // namespace zav
