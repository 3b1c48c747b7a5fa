// The light in saves: the generic object element and an empty "properties"; position and colour
// come back through its components.
#include "Code/80.Obj/Lights/NLight.h"

#include "Code/89.Misc/Helper_xml.h"

namespace zav {

bool NLight::SaveObjToData(pugi::xml_node obj_node)
{
    const bool saved = NObj::SaveObjToData(obj_node);
    NHelperXML::appendChild(obj_node, L"properties");
    return saved;
}

std::shared_ptr<NLight> NLight::CreateFromData(const pugi::xml_node& obj_node)
{
    return NewFromData<NLight>(obj_node);
}

}  // namespace zav
