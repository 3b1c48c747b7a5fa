// The light in saves: the generic object element and an empty "properties"; position and colour
// come back through its components.
#include "Code/80.Obj/Lights/NLight.h"

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NLight::SaveObjToData(pugi::xml_node obj_node)
{
    const bool saved = NObj::SaveObjToData(obj_node);
    NHelperXML::appendChild(obj_node, L"properties");
    return saved;
}

std::shared_ptr<NLight> NLight::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        CHECK_FAILED("obj_node");
        return nullptr;
    }
    auto light = std::make_shared<NLight>(NHelperXML::attributeText(obj_node, L"name"));
    if (!NObj::InitFromData(*light, obj_node)) {
        CHECK_FAILED("obj->InitFromData(obj_node)");
        return nullptr;
    }
    return light;
}

}  // namespace zav
