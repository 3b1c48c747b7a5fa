// The manager through which the engine evaluates expressions: it owns the one expression parser and
// the table of script functions, turns script text holding "{{ }}" and parenthesised groups into plain
// text, and resolves variable names and function calls for the evaluator. Core thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Code/88.Managers/VarParserMgr/VarParser/VarParser_token.h"
#include "Code/90.Utility/Singleton.h"

namespace zav {

namespace Calc {
class VarParser;
}

// Every script function: the arguments in call order, and the parser to record errors on or to
// evaluate further text with.
using ScriptFunction = std::function<std::shared_ptr<Calc::Token>(const std::deque<std::shared_ptr<Calc::Token>>& args,
                                                                  Calc::VarParser& parser)>;

class CVarParserMgr : public CoreUtility::Singleton<CVarParserMgr> {
public:
    // Makes the parser and fills the function table; nothing changes either afterwards.
    CVarParserMgr();
    virtual ~CVarParserMgr();
    CVarParserMgr(const CVarParserMgr&) = delete;
    CVarParserMgr& operator=(const CVarParserMgr&) = delete;

    Calc::VarParser* GetVarParser();

    // "__error_expression__": what the parentheses pass gives for a line with malformed braces.
    static std::wstring error_expression_string();

    // Replaces each "{{ }}" group outside double quotes by the plain text of its value.
    std::wstring EvaluateBrackets(const std::wstring& text, bool reportErrors);
    // For argument texts: one pair of enclosing quotes goes first, so a quoted argument is expanded too.
    std::wstring EvaluateBrackets(const std::wstring& text);
    // The same through the manager when it exists; before it does (start-up, tools, direct calls)
    // only the enclosing quotes come off.
    static std::wstring EvaluateArgument(const std::wstring& text);
    // "{{ }}" groups expanded (errors reported) when the manager exists; before then the text as it is.
    static std::wstring EvaluateBrackets_IfExists(const std::wstring& text);

    // Replaces each parenthesised group that starts the text or follows white space or a sign by its
    // value (strings quoted); "{{ }}" groups met on the way are expanded too. With maxTokens > 0 it
    // stops once that many words have ended, writes the stop position into stopIndex and copies the
    // rest unevaluated; stopIndex is written only then.
    std::wstring EvaluateParentheses(const std::wstring& text, bool reportErrors, int32_t maxTokens,
                                     int32_t& stopIndex);
    std::wstring EvaluateParentheses(const std::wstring& text, bool reportErrors);

    // Enclosing quotes off, then the brace pass, then the parentheses pass.
    std::wstring EvaluateLine(const std::wstring& text);
    // The value as comparable text: numbers with six decimals, everything else its literal unquoted.
    std::wstring ExpandVariableLine(const std::wstring& text);
    // The value and a failure flag; a text that is no number logs an error (unless reportErrors is
    // off) and gives (0, true).
    std::pair<double, bool> ParseZavNumberExpression(const std::wstring& text, bool reportErrors = true);

    // Never empty: the stored token itself (changing it changes the variable), a new token for a
    // literal or special name, or a new undefined token. With forModification the stores get an
    // entry for the current script line first and the variable's created_at is renewed.
    std::shared_ptr<Calc::Token> getVariableValue(const std::wstring& name, bool forModification);
    // The same read without the warnings: empty when no store holds the name (or it is empty), for
    // callers that look every frame and report a missing name themselves.
    std::shared_ptr<Calc::Token> findVariableValue(const std::wstring& name);
    // The body of both reads; without reportMissing a missing name gives empty, quietly.
    std::shared_ptr<Calc::Token> LookUpVariable(const std::wstring& name, bool forModification, bool reportMissing);
    // Calls a script function by name; identifier arguments are resolved for modification first.
    // A new undefined token for an unknown name; an empty pointer when an argument is missing; INVALID,
    // with "function failed" in the parser's errors, when the function throws.
    std::shared_ptr<Calc::Token> getFunctionEval(const std::wstring& name,
                                                 std::deque<std::shared_ptr<Calc::Token>> args);

    // Tests only: adds a function to the table (the first registration of a name wins).
    void RegisterFunctionForTests(const std::wstring& name, ScriptFunction function);
    // The names in the table, in the order they were entered.
    const std::vector<std::wstring>& FunctionNames() const { return _function_names; }

private:
    void InitFuncs_Containers();
    void InitFuncs_Data();
    void InitFuncs_Key();
    void InitFuncs_Math();
    void InitFuncs_Object();
    void InitFuncs_String();
    void InitFuncs_System();
    void RegisterFunction(const std::wstring& name, ScriptFunction function);

    std::unique_ptr<Calc::VarParser> _varparser;
    std::unordered_map<std::wstring, ScriptFunction> _functions;
    std::vector<std::wstring> _function_names;
};

}  // namespace zav
