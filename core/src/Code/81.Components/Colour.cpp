/*
 * Saves and loads a colour and works out the one to draw with by climbing the parents. Nothing is
 * cached: each GetVal call walks the chain again, so a parent's new alpha shows in its children at
 * the next call.
 */
#include "Code/81.Components/Colour.h"

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

void CColour::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CColour");
    _val.SaveToData(NHelperXML::appendChild(node, L"_val"));
}

std::unique_ptr<CColour> CColour::CreateFromData(const pugi::xml_node& component_node)
{
    if (!CComponentReaderRegistry::IsElement(component_node, L"CColour"))
        return nullptr;

    auto colour = std::make_unique<CColour>();
    colour->_val.LoadFromData(NHelperXML::childNamed(component_node, L"_val"));
    return colour;
}

CoreMath::Colour CColour::GetVal() const
{
    // Outside a container there is no object to find a parent through, and GetContainer would fail
    // its check.
    if (!Is_InsideContainer())
        return _val;
    const CComponentContainer& record = *GetContainer();
    // Tested before the parent is looked up, so the climb ends at a render parent: its children
    // multiply by 255 / 255 = 1.
    if (const CRenderable* renderable = record.TryGetComponent<CRenderable>();
        renderable && renderable->getRenderType() == RenderType::render_parent)
        return {_val.r, _val.g, _val.b, CoreMath::Colour::ValOne};

    const CNode* node = record.TryGetComponent<CNode>();
    NObj* parent = node ? node->GetParent() : nullptr;
    if (!parent)
        return _val;
    const CColour* parentColour = parent->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CColour>();
    if (!parentColour)
        return _val;
    // Recursive: the parent's alpha already includes its own parents. A parent drawn at 51 and an
    // own alpha of 100 give 51 / 255 * 100 = 20.
    return {_val.r, _val.g, _val.b, parentColour->GetVal().a / CoreMath::Colour::ValOne * _val.a};
}

}  // namespace zav
