#include "Code/80.Obj/System/VarChecker/NVarChecker.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

sVarChecker::sVarChecker() { AddComponent<CTweenCtrl>(); }

NVarChecker::NVarChecker(const std::wstring& name) : StateObj<sVarChecker>(NType::var_checker, name) {}

bool NVarChecker::IsValidInput(const std::wstring& name, const std::wstring& expression, const std::wstring& command)
{
    if (!name.empty() && !expression.empty() && !command.empty())
        return true;
    ZAV_LOG_ERROR(L"NVarChecker: invalid input");
    return false;
}

std::shared_ptr<NVarChecker> NVarChecker::Create(const std::wstring& name, const std::wstring& expression,
                                                 const std::wstring& command)
{
    // Checked unquoted as well: an empty quoted expression watches nothing.
    const std::wstring unquotedName = NHelper::RemoveQuotes(name);
    const std::wstring unquotedExpression = NHelper::RemoveQuotes(expression);
    const std::wstring unquotedCommand = NHelper::RemoveQuotes(command);
    if (!IsValidInput(unquotedName, unquotedExpression, unquotedCommand))
        return nullptr;
    auto checker = std::make_shared<NVarChecker>(unquotedName);
    checker->_check_var_equation = unquotedExpression;
    checker->_command_on_var_update = unquotedCommand;
    return checker;
}

std::wstring NVarChecker::Value() const
{
    if (!CVarParserMgr::Exists())
        return {};
    return CVarParserMgr::GetInstance().ExpandVariableLine(_check_var_equation);
}

void NVarChecker::RunWith(const std::wstring& value)
{
    const std::wstring line = NHelper::formatWithOneValue(_command_on_var_update, value);
    RunLineFromCreator(line, L"varChecker");
    _check_var_previous_value = value;
}

void NVarChecker::RunWithCurrentValue()
{
    if (GetState().GetComponent<CLocation>().IsInCurrentScreenspace())
        RunWith(Value());
}

void NVarChecker::Update_Fixed(double ms)
{
    if (!CoreHelper::CoreVars().gameplaymode.load())
        return;
    StateObj<sVarChecker>::Update_Fixed(ms);
    if (!GetState().GetComponent<CLocation>().IsInCurrentScreenspace())
        return;
    // Text against text: a change and its change back within one step run nothing.
    const std::wstring value = Value();
    if (value != _check_var_previous_value)
        RunWith(value);
}

}  // namespace zav
