// The model in saves: the generic object element, then the model file's path and the light switch.
#include "Code/80.Obj/Model/NModel.h"

#include "Code/81.Components/Buffers/ModelBuffer.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

bool NModel::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"filepath", _modelBuffer->getFilepath().GetFilepathFromTop());
    NHelperXML::appendAttribute(properties, L"_light_apply", GetState()._light_apply);
    return true;
}

std::shared_ptr<NModel> NModel::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NModel> model =
        MadeFromData(obj_node, [](const std::wstring& name, const pugi::xml_node& properties) {
            return Create(name, NHelperXML::attributeText(properties, L"filepath"));
        });
    if (!model)
        return nullptr;
    // Saves from before the switch existed load unlit.
    model->GetState()._light_apply =
        NHelperXML::attributeBool(NHelperXML::childNamed(obj_node, L"properties"), L"_light_apply");
    return model;
}

}  // namespace zav
