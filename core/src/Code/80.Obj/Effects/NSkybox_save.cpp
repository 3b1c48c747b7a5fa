// The sky box in saves: the generic object element and the six faces' paths in argument order.
#include <fmt/xchar.h>

#include "Code/80.Obj/Effects/NSkybox.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureCube.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

bool NSkybox::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    const std::array<NFilepath, 6> faces = _cubeTexture->FaceFilepaths();
    for (std::size_t i = 0; i < faces.size(); ++i)
        NHelperXML::appendAttribute(properties, fmt::format(L"filepath_{}", i), faces[i].GetFilepathFromTop());
    return true;
}

std::shared_ptr<NSkybox> NSkybox::CreateFromData(const pugi::xml_node& obj_node)
{
    return MadeFromData(obj_node, [](const std::wstring& name, const pugi::xml_node& properties) {
        std::array<std::wstring, 6> faces;
        for (std::size_t i = 0; i < faces.size(); ++i)
            faces[i] = NHelperXML::attributeText(properties, fmt::format(L"filepath_{}", i));
        return Create(name, faces);
    });
}

}  // namespace zav
