// The expression manager's test state (see VarParserMgrFixture), plus its parser and a way to store
// more user variables.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/89.Misc/Helper.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgrFixture.h"

namespace zav::Testing {

// One expression and what it evaluates to.
struct ExpressionCase {
    const wchar_t* text;
    Calc::TokenType type;
    double number = 0.0;             // compared for INTEGER and FLOAT results
    const wchar_t* debug = nullptr;  // GetDebugString, when given
};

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

    static void ExpectAll(const std::vector<ExpressionCase>& cases)
    {
        for (const ExpressionCase& c : cases) {
            SCOPED_TRACE(NHelper::ws2s(c.text));
            const auto value = parser().Parse(c.text, false);
            ASSERT_TRUE(value);
            EXPECT_EQ(value->type, c.type) << NHelper::ws2s(value->GetDebugString());
            if (c.type == Calc::TokenType::INTEGER || c.type == Calc::TokenType::FLOAT) {
                EXPECT_EQ(value->number, c.number);
            }
            if (c.debug) {
                EXPECT_EQ(value->GetDebugString(), c.debug);
            }
        }
    }
};

}  // namespace zav::Testing
