// The object element of saves: NObj::SaveObjToData and NObj::InitFromData.
#include "Code/80.Obj/00/NObj.h"

#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NObj::SaveObjToData(pugi::xml_node obj_node)
{
    NHelperXML::appendAttribute(obj_node, L"name", getName());
    NHelperXML::appendAttribute(obj_node, L"nType", static_cast<int>(getNType()));
    NHelperXML::appendChild(obj_node, L"obj_properties");
    pugi::xml_node components = NHelperXML::appendChild(obj_node, L"components");
    for (const CComponent* component : GetAbstractState(NStateGetMethod::GET).GetComponentList())
        component->SaveToData(components);
    return true;
}

bool NObj::InitFromData(NObj& obj, const pugi::xml_node& obj_node)
{
    const auto tstring = [](const char* text) { return NHelper::s2ws(text); };
    if (tstring(obj_node.name()) != L"obj") {
        CHECK(tstring(obj_node.name()) == L"obj");
        return false;
    }

    // The saved kind wins over the class's own: one class serves cg and bg, or text and textbox.
    const int type = NHelperXML::attributeInt(obj_node, L"nType");
    obj.setNType(type >= 0 && type <= static_cast<int>(NType::screen) ? static_cast<NType>(type) : NType::undefined);
    // Written empty; nothing in it is read.
    (void)NHelperXML::childNamed(obj_node, L"obj_properties");

    NState_Abstract& record = obj.GetAbstractState(NStateGetMethod::GET);
    // An object without a record of its own (the backlog) shares one with every such object: a
    // component loaded into it would change them all, so its saved components are not read.
    if (record.GetOwnerObj() != &obj)
        return true;

    const std::wstring objName = NHelperXML::attributeText(obj_node, L"name");
    for (const pugi::xml_node& element : NHelperXML::childNamed(obj_node, L"components").children()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::wstring elementName = NHelperXML::name(element);
        const CComponentReaderRegistry::Reader* reader = CComponentReaderRegistry::Find(elementName);
        if (!reader) {
            ZAV_LOG_WARNING(L"not loading component: {} for object: {}", elementName, objName);
            continue;
        }
        // A reader that cannot read its element has reported it; the constructor's component stays.
        if (std::unique_ptr<CComponent> component = (*reader)(element))
            record.EmplaceComponent(std::move(component));
    }

    for (const CComponent* component : record.GetComponentList())
        if (!component->IsValid())
            return false;
    return true;
}

}  // namespace zav
