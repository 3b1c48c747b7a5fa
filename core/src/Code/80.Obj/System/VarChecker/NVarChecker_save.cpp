// The variable checker in saves: NVarChecker::SaveObjToData and NVarChecker::CreateFromData.
#include "Code/80.Obj/System/VarChecker/NVarChecker.h"

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NVarChecker::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"_check_var_equation", _check_var_equation);
    NHelperXML::appendAttribute(properties, L"_check_var_previous_value", _check_var_previous_value);
    NHelperXML::appendAttribute(properties, L"_command_on_var_update", _command_on_var_update);
    return true;
}

std::shared_ptr<NVarChecker> NVarChecker::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        ReportFailedCheck("obj_node", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    const std::wstring name = NHelperXML::attributeText(obj_node, L"name");
    const std::wstring expression = NHelperXML::attributeText(properties, L"_check_var_equation");
    const std::wstring command = NHelperXML::attributeText(properties, L"_command_on_var_update");
    // As written: going through Create would unquote them once more at every load.
    if (!IsValidInput(name, expression, command)) {
        ReportFailedCheck("obj", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    auto checker = std::make_shared<NVarChecker>(name);
    if (!NObj::InitFromData(*checker, obj_node)) {
        ReportFailedCheck("obj->InitFromData(obj_node)", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    checker->_check_var_equation = expression;
    checker->_command_on_var_update = command;
    checker->_check_var_previous_value = NHelperXML::attributeText(properties, L"_check_var_previous_value");
    return checker;
}

}  // namespace zav
