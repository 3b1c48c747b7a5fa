// The variable checker in saves: NVarChecker::SaveObjToData and NVarChecker::CreateFromData.
#include "Code/80.Obj/System/VarChecker/NVarChecker.h"

#include "Code/89.Misc/XmlAttributes.h"
#include "Code/90.Utility/Check.h"

namespace zav {

std::span<const SavedField<NVarChecker>> NVarChecker::SavedFields()
{
    static constexpr SavedField<NVarChecker> fields[] = {
        {L"_check_var_equation", &NVarChecker::_check_var_equation},
        {L"_check_var_previous_value", &NVarChecker::_check_var_previous_value},
        {L"_command_on_var_update", &NVarChecker::_command_on_var_update},
    };
    return fields;
}

bool NVarChecker::SaveObjToData(pugi::xml_node obj_node)
{
    return SaveObjWithFields(*this, obj_node, *this, SavedFields());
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
    auto checker = Restored(std::make_shared<NVarChecker>(name), obj_node);
    if (!checker)
        return nullptr;
    LoadFields(properties, *checker, SavedFields());
    return checker;
}

}  // namespace zav
