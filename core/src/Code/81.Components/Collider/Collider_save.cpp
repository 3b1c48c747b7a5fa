// The collider in saves: the element "CCollider" with its shape, switches, group and sizes.
#include "Code/81.Components/Collider/Collider.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

// The shape and the judging type are written as their enum numbers, so renumbering either enum
// would change the meaning of existing saves. A new field needs a line here and one in
// CreateFromData under the same attribute name.
void CCollider::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CCollider");
    NHelperXML::appendAttribute(node, L"shape", static_cast<int>(shape));
    NHelperXML::appendAttribute(node, L"active", active);
    // Written as unsigned and cast back to signed on loading; the two casts belong together and
    // must be changed together.
    NHelperXML::appendAttribute(node, L"group_id", static_cast<unsigned>(group_id));
    size.SaveToData(NHelperXML::appendChild(node, L"size"));
    rect_offset.SaveToData(NHelperXML::appendChild(node, L"rect_offset"));
    NHelperXML::appendAttribute(node, L"radius", radius);
    NHelperXML::appendAttribute(node, L"accept_collision_type", static_cast<int>(accept_collision_type));
    NHelperXML::appendAttribute(node, L"prevent_entry", prevent_entry);
}

std::unique_ptr<CCollider> CCollider::CreateFromData(const pugi::xml_node& component_node)
{
    const std::wstring name = NHelperXML::name(component_node);
    // The name is tested before anything is built, so a wrong element yields null instead of a
    // collider with default values. Callers have to expect that null.
    if (name != L"CCollider") {
        CHECK_FAILED("component_node.name() == \"CCollider\"", name);
        return nullptr;
    }
    auto collider = std::make_unique<CCollider>();
    collider->shape = static_cast<ColliderType>(NHelperXML::attributeInt(component_node, L"shape"));
    collider->active = NHelperXML::attributeBool(component_node, L"active");
    collider->group_id = static_cast<int32_t>(NHelperXML::attributeUint(component_node, L"group_id"));
    // The two vectors are nested elements, not attributes, and each reads its own element, just as
    // SaveToData let each write its own.
    collider->size.LoadFromData(NHelperXML::childNamed(component_node, L"size"));
    collider->rect_offset.LoadFromData(NHelperXML::childNamed(component_node, L"rect_offset"));
    collider->radius = NHelperXML::attributeFloat(component_node, L"radius");
    collider->accept_collision_type =
        static_cast<JudgeCollisionType>(NHelperXML::attributeInt(component_node, L"accept_collision_type"));
    collider->prevent_entry = NHelperXML::attributeBool(component_node, L"prevent_entry");
    return collider;
}

}  // namespace zav
