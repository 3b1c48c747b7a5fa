// The model in saves: the generic object element, then the model file's path and the light switch.
#include "Code/80.Obj/Model/NModel.h"

#include "Code/81.Components/Buffers/ModelBuffer.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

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
    if (!obj_node) {
        CHECK_FAILED("obj_node");
        return nullptr;
    }
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    std::shared_ptr<NModel> model =
        Create(NHelperXML::attributeText(obj_node, L"name"), NHelperXML::attributeText(properties, L"filepath"));
    if (!model) {
        CHECK_FAILED("obj");
        return nullptr;
    }
    if (!NObj::InitFromData(*model, obj_node)) {
        CHECK_FAILED("obj->InitFromData(obj_node)");
        return nullptr;
    }
    // Saves from before the switch existed load unlit.
    model->GetState()._light_apply = NHelperXML::attributeBool(properties, L"_light_apply");
    return model;
}

}  // namespace zav
