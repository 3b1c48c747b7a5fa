// The sound checker in saves: NSoundChecker::SaveObjToData and NSoundChecker::CreateFromData.
#include "Code/80.Obj/Media/NSoundChecker.h"

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NSoundChecker::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"_target_name", _target_name);
    NHelperXML::appendAttribute(properties, L"_command_trigger_ms", _command_trigger_ms);
    NHelperXML::appendAttribute(properties, L"_command", _command);
    return true;
}

std::shared_ptr<NSoundChecker> NSoundChecker::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        ReportFailedCheck("obj_node", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    auto checker = std::make_shared<NSoundChecker>(NHelperXML::attributeText(obj_node, L"name"));
    if (!NObj::InitFromData(*checker, obj_node)) {
        ReportFailedCheck("obj->InitFromData(obj_node)", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    checker->_target_name = NHelperXML::attributeText(properties, L"_target_name");
    checker->_command_trigger_ms = NHelperXML::attributeFloat(properties, L"_command_trigger_ms");
    checker->_command = NHelperXML::attributeText(properties, L"_command");
    return checker;
}

}  // namespace zav
