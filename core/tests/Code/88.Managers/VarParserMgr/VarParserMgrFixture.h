// An engine state whose user variables hold name = "fufu", x = 100, y = 200, z = 300, speed = 100, the
// lists listA (0, 1, 2) and listB (empty), a main parser on line 0, and the expression manager with the
// test functions "zeTestRecordArgs" and "zeTestThrowBadAlloc".
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Support/LineTrackFixture.h"
#include "Support/RecordingApp.h"

namespace zav::Testing {

class VarParserMgrFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreMgr::Create(&app);
        CoreMgr::GetInstance().vnstates.push_back(std::make_shared<VNState>());
        // Like the engine, the manager lives until the process ends.
        if (!CVarParserMgr::Exists()) {
            CVarParserMgr::Create();
            CVarParserMgr::GetInstance().RegisterFunctionForTests(L"zeTestRecordArgs", &RecordArgs);
            CVarParserMgr::GetInstance().RegisterFunctionForTests(L"zeTestThrowBadAlloc", &ThrowBadAlloc);
        }
        RecordedArgs().clear();
        FillUserVars();
    }

    void TearDown() override { CoreMgr::Destroy(); }

    static CVarParserMgr& Mgr() { return CVarParserMgr::GetInstance(); }

    // The user variables of the current state, filled for the current write key.
    void FillUserVars()
    {
        auto& el = CoreHelper::SysVars().user_vars.getCurValMod().el;
        el.insert_or_assign(L"name", VNVar(std::wstring(L"fufu"), VNVarRange::GLOBAL));
        el.insert_or_assign(L"x", VNVar(100.0f, VNVarRange::GLOBAL));
        el.insert_or_assign(L"y", VNVar(200.0f, VNVarRange::GLOBAL));
        el.insert_or_assign(L"z", VNVar(300.0f, VNVarRange::GLOBAL));
        el.insert_or_assign(L"speed", VNVar(100.0f, VNVarRange::GLOBAL));
        el.insert_or_assign(L"listA", ListVar(L"listA", {0, 1, 2}));
        el.insert_or_assign(L"listB", ListVar(L"listB", {}));
    }

    static VNVar ListVar(const std::wstring& name, const std::vector<double>& numbers)
    {
        auto list = std::make_shared<Calc::ListToken>();
        list->identifier = name;
        for (double number : numbers)
            list->_content.push_back(std::make_shared<Calc::Token>(number));
        VNVar var;
        var.range = VNVarRange::GLOBAL;
        var.value = list;
        return var;
    }

    static std::shared_ptr<Calc::Token> Identifier(const std::wstring& name)
    {
        auto token = std::make_shared<Calc::Token>();
        token->type = Calc::TokenType::IDENTIFIER;
        token->literal = name;
        return token;
    }

    // The numbers a list variable of the user variables holds for the current line.
    static std::vector<double> ListNumbers(const std::wstring& name)
    {
        std::vector<double> numbers;
        const auto& value = CoreHelper::SysVars().user_vars.getCurVal().el.at(name).value;
        for (const auto& element : static_cast<const Calc::ListToken&>(*value)._content)
            numbers.push_back(element->number);
        return numbers;
    }

    // The first argument of every call of "zeTestRecordArgs".
    static std::vector<Calc::Token*>& RecordedArgs()
    {
        static std::vector<Calc::Token*> recorded;
        return recorded;
    }

    RecordingApp app;
    LineTrackFixture lines;

private:
    // As a function does when memory runs out.
    static std::shared_ptr<Calc::Token> ThrowBadAlloc(const std::deque<std::shared_ptr<Calc::Token>>&,
                                                      Calc::VarParser&)
    {
        throw std::bad_alloc();
    }

    static std::shared_ptr<Calc::Token> RecordArgs(const std::deque<std::shared_ptr<Calc::Token>>& args,
                                                   Calc::VarParser&)
    {
        RecordedArgs().push_back(args.empty() ? nullptr : args.front().get());
        return args.empty() ? std::make_shared<Calc::Token>(Calc::Token::InvalidToken()) : args.front();
    }
};

}  // namespace zav::Testing
