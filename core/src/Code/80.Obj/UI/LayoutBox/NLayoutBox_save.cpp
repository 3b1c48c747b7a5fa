// The layout box in saves: the object element with its "properties"; NLayoutBox::CreateFromData.
#include "Code/80.Obj/UI/LayoutBox/NLayoutBox.h"

#include "Code/89.Misc/Helper_xml.h"

namespace zav {

bool NLayoutBox::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    const sLayoutBox& record = GetState();
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"direction", static_cast<int>(record.direction));
    if (record.spacing)
        NHelperXML::appendAttribute(properties, L"spacing", *record.spacing);
    return true;
}

std::shared_ptr<NLayoutBox> NLayoutBox::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NLayoutBox> box = NewFromData<NLayoutBox>(obj_node);
    if (!box)
        return nullptr;
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    sLayoutBox& record = box->GetState();
    record.direction = static_cast<uint8_t>(NHelperXML::attributeInt(properties, L"direction"));
    if (!NHelperXML::attributeText(properties, L"spacing").empty())
        record.spacing = NHelperXML::attributeInt(properties, L"spacing");
    else
        record.spacing.reset();
    return box;
}

}  // namespace zav
