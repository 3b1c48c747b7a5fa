// Collider rectangles in scene saves: the common object element; the shape is in "CCollider".
#include "Code/80.Obj/Physics/NColliderRect.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NColliderRect::SaveObjToData(pugi::xml_node obj_node) { return NObj::SaveObjToData(obj_node); }

std::shared_ptr<NColliderRect> NColliderRect::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        CHECK_FAILED("obj_node");
        return nullptr;
    }
    auto obj = std::make_shared<NColliderRect>(NHelperXML::attributeText(obj_node, L"name"));
    if (!NObj::InitFromData(*obj, obj_node)) {
        CHECK_FAILED("obj->InitFromData(obj_node)");
        return nullptr;
    }
    return obj;
}

}  // namespace zav
