// Variable lookup, script-function calls and the function table.
#include <charconv>
#include <exception>
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/81.Components/Location.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParser/VarParser.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// A number text (already accepted by checkStringIsNumber) read at single precision.
float ReadFloat(const std::wstring& name)
{
    std::string text = NHelper::ws2s(name);
    // from_chars takes no leading '+'.
    if (!text.empty() && text.front() == '+')
        text.erase(0, 1);
    float value = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Lookup outside any script (extern scripts, the save writer) has no parser to read from.
Parser* CurrentParserOrNull()
{
    if (!CParserMgr::Exists() || CParserMgr::GetInstance().GetParsers().empty())
        return nullptr;
    return CParserMgr::GetInstance().CurParser();
}

// Looks the name up in one line-tracked store; found tells whether the store holds it. The plain
// read trims the history above the current line; the read for modification takes the entry of the
// current line (made once per line, as a copy of the latest) and stamps where the variable was touched.
template <typename Store, typename MapOf>
std::shared_ptr<Calc::Token> FindIn(LineTrackVar<Store>& store, MapOf mapOf, const std::wstring& name,
                                    bool forModification, const std::shared_ptr<Calc::Token>& fallback, bool& found)
{
    if (forModification) {
        auto& map = mapOf(store.getCurValMod());
        const auto it = map.find(name);
        found = it != map.end();
        if (!found)
            return fallback;
        VNVar& var = it->second;
        CHECK(var.value);
        if (!var.value)
            return fallback;
        var.created_at = CLocation().created_at;
        return var.value;
    }
    const auto& map = mapOf(store.getCurVal());
    const auto it = map.find(name);
    found = it != map.end();
    if (!found)
        return fallback;
    const VNVar& var = it->second;
    CHECK(var.value);
    return var.value ? var.value : fallback;
}

}  // namespace

std::shared_ptr<Calc::Token> CVarParserMgr::getVariableValue(const std::wstring& name, bool forModification)
{
    return LookUpVariable(name, forModification, true);
}

std::shared_ptr<Calc::Token> CVarParserMgr::findVariableValue(const std::wstring& name)
{
    return LookUpVariable(name, false, false);
}

std::shared_ptr<Calc::Token> CVarParserMgr::LookUpVariable(const std::wstring& name, bool forModification,
                                                           bool reportMissing)
{
    auto fallback = reportMissing ? std::make_shared<Calc::Token>(Calc::Token::UndefinedToken()) : nullptr;

    if (!CoreMgr::Exists()) {
        CLogMgr::Log(CLogMgr::error, std::wstring(L"coremgr doesn't exist!"));
        return fallback;
    }
    if (name.empty()) {
        if (reportMissing)
            ZAV_LOG_WARNING(L"[getVariableValue] var name is empty");
        return fallback;
    }
    if (name.front() == L'"')
        return std::make_shared<Calc::Token>(Calc::Token::StringToken(NHelper::RemoveQuotes(name)));
    if (NHelper::checkStringIsNumber(name))
        return std::make_shared<Calc::Token>(static_cast<double>(ReadFloat(name)));

    Parser* parser = CurrentParserOrNull();

    if (name == L"vn_backlog_pos") {
        float position = 0.0f;
        if (CoreHelper::GetVNStateCount() > 0) {
            if (const auto& backlog = CoreHelper::Entities().pBacklog)
                position = backlog->GetScrollFraction();
        }
        return std::make_shared<Calc::Token>(Calc::TokenType::FLOAT, static_cast<double>(position));
    }

    bool found = false;
    if (parser) {
        auto value = FindIn(
            parser->_script_vars, [](auto& vars) -> auto& { return vars; }, name, forModification, fallback, found);
        if (found)
            return value;
    }

    // No engine state (a lookup from outside the running game) reads as undefined, quietly.
    if (!CoreHelper::SysVars_Exists())
        return fallback;

    auto value = FindIn(
        CoreHelper::SysVars().user_vars, [](auto& vars) -> auto& { return vars.el; }, name, forModification, fallback,
        found);
    if (found)
        return value;

    if (reportMissing)
        ZAV_LOG_WARNING(L"[getVariableValue] value:'{}' DOES NOT EXIST. (parser idx: {})", name,
                        parser ? parser->parserIdx : -1);
    return fallback;
}

std::shared_ptr<Calc::Token> CVarParserMgr::getFunctionEval(const std::wstring& name,
                                                            std::deque<std::shared_ptr<Calc::Token>> args)
{
    // Built in for tests of the evaluator: its arguments are not resolved.
    if (name == L"zeDevTestFunction") {
        if (args.empty())
            return std::make_shared<Calc::Token>(Calc::Token::Str2Token(L"3"));
        const auto& val = args.front();
        CHECK(val);
        if (!val)
            return nullptr;
        return std::shared_ptr<Calc::Token>(val->Clone());
    }

    std::deque<std::shared_ptr<Calc::Token>> working = std::move(args);
    for (auto& val : working) {
        CHECK(val);
        if (!val)
            return nullptr;
        if (val->type == Calc::TokenType::IDENTIFIER) {
            const std::wstring identifier = val->literal;
            _varparser->ResolveIdentifier(val, identifier, true);
        }
    }

    const auto it = _functions.find(name);
    if (it != _functions.end()) {
        // Functions report their own failures; what they cannot (memory running out among them)
        // fails the call, not the engine.
        try {
            return it->second(working, *_varparser);
        } catch (const std::exception& error) {
            _varparser->AddError(fmt::format(L"function failed: '{}'. {}", name, NHelper::s2ws(error.what())));
            return std::make_shared<Calc::Token>(Calc::Token::InvalidToken());
        }
    }

    ZAV_LOG_ERROR(L"function does not exist: '{}'", name);
    return std::make_shared<Calc::Token>(Calc::Token::UndefinedToken());
}

void CVarParserMgr::RegisterFunction(const std::wstring& name, ScriptFunction function)
{
    if (_functions.try_emplace(name, std::move(function)).second)
        _function_names.push_back(name);
}

void CVarParserMgr::RegisterFunctionForTests(const std::wstring& name, ScriptFunction function)
{
    RegisterFunction(name, std::move(function));
}

}  // namespace zav
