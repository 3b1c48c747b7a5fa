// The expression manager's test state (see VarParserMgrFixture), plus its parser and a way to store
// more user variables.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgrFixture.h"

namespace zav::Testing {

class VarParserFixture : public VarParserMgrFixture {
protected:
    static Calc::VarParser& parser() { return *Mgr().GetVarParser(); }

    // Stored for the current write key.
    static void SetUserVar(const std::wstring& name, VNVar var)
    {
        CoreHelper::SysVars().user_vars.getCurValMod().el.insert_or_assign(name, std::move(var));
    }
    static void SetUserVar(const std::wstring& name, std::shared_ptr<Calc::Token> value)
    {
        VNVar var;
        var.range = VNVarRange::GLOBAL;
        var.value = std::move(value);
        SetUserVar(name, std::move(var));
    }
    static std::shared_ptr<Calc::Token> UserVarValue(const std::wstring& name)
    {
        return CoreHelper::SysVars().user_vars.getCurVal().el.at(name).value;
    }
};

}  // namespace zav::Testing
