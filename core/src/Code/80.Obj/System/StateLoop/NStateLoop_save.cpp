// The state loop in saves: NStateLoop::SaveObjToData and NStateLoop::CreateFromData.
#include "Code/80.Obj/System/StateLoop/NStateLoop.h"

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NStateLoop::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    const sStateLoop& record = GetState();
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"parent_name", record.parent_name);
    NHelperXML::appendAttribute(properties, L"loop_cmd_filepath", record.loop_cmd_filepath);
    NHelperXML::appendAttribute(properties, L"loop_cmd_bookmark_prefix", record.loop_cmd_bookmark_prefix);
    NHelperXML::appendAttribute(properties, L"state", record.state);
    return true;
}

std::shared_ptr<NStateLoop> NStateLoop::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        ReportFailedCheck("obj_node", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    auto loop = std::make_shared<NStateLoop>(NHelperXML::attributeText(obj_node, L"name"));
    if (!NObj::InitFromData(*loop, obj_node)) {
        ReportFailedCheck("obj->InitFromData(obj_node)", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    sStateLoop& record = loop->GetState();
    record.parent_name = NHelperXML::attributeText(properties, L"parent_name");
    record.loop_cmd_filepath = NHelperXML::attributeText(properties, L"loop_cmd_filepath");
    record.loop_cmd_bookmark_prefix = NHelperXML::attributeText(properties, L"loop_cmd_bookmark_prefix");
    record.state = NHelperXML::attributeText(properties, L"state");
    return loop;
}

}  // namespace zav
