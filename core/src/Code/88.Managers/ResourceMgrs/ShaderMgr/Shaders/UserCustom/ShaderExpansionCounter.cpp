#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/ShaderExpansionCounter.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace zav {

namespace {

enum class Kind : std::uint8_t { identifier, number, punctuator };

struct Token {
    std::uint32_t text = 0;
    Kind kind = Kind::punctuator;
    // Whitespace came before it: "#define F (x)" is no function-like macro.
    bool spaced = false;
};

struct Macro {
    bool function = false;
    std::vector<std::uint32_t> params;
    std::vector<Token> body;
    // Being expanded: its name inside its own expansion stays a plain token.
    bool disabled = false;
};

// Comments out and continued lines joined, as the driver's preprocessor sees them first. A comment
// that spans lines keeps the logical line going, as a single space.
std::vector<std::string> LogicalLines(std::string_view source)
{
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        const char next = i + 1 < source.size() ? source[i + 1] : '\0';
        if (c == '\\' && (next == '\n' || (next == '\r' && i + 2 < source.size() && source[i + 2] == '\n'))) {
            i += next == '\n' ? 1 : 2;
        } else if (c == '/' && next == '/') {
            while (i + 1 < source.size() && source[i + 1] != '\n')
                ++i;
        } else if (c == '/' && next == '*') {
            const std::size_t end = source.find("*/", i + 2);
            i = end == std::string_view::npos ? source.size() : end + 1;
            lines.back() += ' ';
        } else if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || IsDigit(c); }

class Expander {
public:
    explicit Expander(std::uint64_t bound) : _bound(bound)
    {
        for (const auto& [name, value] : {std::pair<const char*, const char*>{"GL_ES", "1"},
                                          {"__VERSION__", "300"},
                                          {"GL_FRAGMENT_PRECISION_HIGH", "1"},
                                          {"__LINE__", "0"},
                                          {"__FILE__", "0"}})
            _macros[Intern(name)].body = {Token{Intern(value), Kind::number, false}};
        for (const char* open : {"(", "[", "{"})
            _opening.push_back(Intern(open));
        for (const char* close : {")", "]", "}"})
            _closing.push_back(Intern(close));
        for (const char* end : {";", "{", "}"})
            _ending.push_back(Intern(end));
        for (const char* conditional : {"?", "&&", "||"})
            _conditional.push_back(Intern(conditional));
    }

    bool Run(std::string_view source)
    {
        std::vector<Token> text;
        for (const std::string& line : LogicalLines(source)) {
            std::vector<Token> tokens = Tokenize(line);
            if (tokens.empty())
                continue;
            if (!IsPunctuator(tokens[0], "#")) {
                if (Active())
                    text.insert(text.end(), tokens.begin(), tokens.end());
                continue;
            }
            // A function-like macro's arguments may run over lines, never past a directive.
            if (!Flush(text) || !Directive(tokens))
                return false;
        }
        return Flush(text) && Inlined();
    }

    std::uint64_t counted = 0;
    std::string reason;

private:
    struct Condition {
        bool parent_active = true;
        bool taken = false;
        bool active = false;
    };

    std::uint32_t Intern(std::string_view text)
    {
        const auto found = _ids.find(std::string(text));
        if (found != _ids.end())
            return found->second;
        const auto id = static_cast<std::uint32_t>(_texts.size());
        _texts.emplace_back(text);
        _ids.emplace(_texts.back(), id);
        return id;
    }

    bool IsPunctuator(const Token& token, std::string_view text) const
    {
        return token.kind == Kind::punctuator && _texts[token.text] == text;
    }

    std::vector<Token> Tokenize(const std::string& line)
    {
        static constexpr std::string_view kPairs[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "##",
                                                      "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
        std::vector<Token> tokens;
        bool spaced = false;
        for (std::size_t i = 0; i < line.size();) {
            const char c = line[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                spaced = true;
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            Kind kind = Kind::punctuator;
            if (IsIdentifierStart(c)) {
                kind = Kind::identifier;
                while (end < line.size() && IsIdentifierPart(line[end]))
                    ++end;
            } else if (IsDigit(c) || (c == '.' && i + 1 < line.size() && IsDigit(line[i + 1]))) {
                kind = Kind::number;
                while (end < line.size() && (IsIdentifierPart(line[end]) || line[end] == '.' ||
                                             ((line[end] == '+' || line[end] == '-') &&
                                              (line[end - 1] == 'e' || line[end - 1] == 'E'))))
                    ++end;
            } else {
                for (std::string_view pair : kPairs)
                    if (line.compare(i, 2, pair) == 0)
                        end = i + 2;
            }
            tokens.push_back(Token{Intern(std::string_view(line).substr(i, end - i)), kind, spaced});
            spaced = false;
            i = end;
        }
        return tokens;
    }

    bool Active() const { return _conditions.empty() || _conditions.back().active; }

    // Every token written, and every token read while looking for arguments, counts: time and
    // memory stay in proportion to the bound whatever the macros do.
    bool Count(std::uint64_t tokens)
    {
        counted += tokens;
        if (counted <= _bound)
            return true;
        counted = _bound + 1;
        reason = "its macros expand past " + std::to_string(_bound) + " tokens";
        return false;
    }

    bool Emit(std::vector<Token>& out, const Token& token)
    {
        out.push_back(token);
        return Count(1);
    }

    bool Flush(std::vector<Token>& text)
    {
        std::vector<Token> out;
        const bool ok = Expand(text, out, 0) && Shape(out);
        text.clear();
        return ok;
    }

    static bool Holds(const std::vector<std::uint32_t>& ids, const Token& token)
    {
        return token.kind == Kind::punctuator && std::find(ids.begin(), ids.end(), token.text) != ids.end();
    }

    // What the driver gets, measured as it comes: the tokens of the shader and of its current
    // expression, and how deep its brackets nest.
    bool Shape(const std::vector<Token>& out)
    {
        for (const Token& token : out) {
            if (++_shaderTokens > ShaderExpansionCounter::kMaxShaderTokens) {
                reason = "it holds more than " + std::to_string(ShaderExpansionCounter::kMaxShaderTokens) + " tokens";
                return false;
            }
            _driver.push_back(token);
            if (Holds(_conditional, token) &&
                ++_expressionConditionals > ShaderExpansionCounter::kMaxExpressionConditionals) {
                reason = "an expression holds more than " +
                         std::to_string(ShaderExpansionCounter::kMaxExpressionConditionals) +
                         " conditional operators (?:, && and ||)";
                return false;
            }
            if (Holds(_opening, token) && ++_brackets > ShaderExpansionCounter::kMaxBracketNesting) {
                reason = "its brackets nest deeper than " + std::to_string(ShaderExpansionCounter::kMaxBracketNesting) +
                         " levels";
                return false;
            }
            if (Holds(_closing, token) && _brackets > 0)
                --_brackets;
            if (Holds(_ending, token)) {
                _expressionTokens = 0;
                _expressionConditionals = 0;
            } else if (++_expressionTokens > ShaderExpansionCounter::kMaxExpressionTokens) {
                reason = "an expression holds more than " +
                         std::to_string(ShaderExpansionCounter::kMaxExpressionTokens) + " tokens";
                return false;
            }
        }
        return true;
    }

    // The index past the bracket that closes the one at `open`, or the end of the tokens.
    std::size_t Closing(std::size_t open) const
    {
        int depth = 0;
        for (std::size_t i = open; i < _driver.size(); ++i) {
            if (Holds(_opening, _driver[i]))
                ++depth;
            else if (Holds(_closing, _driver[i]) && --depth == 0)
                return i + 1;
        }
        return _driver.size();
    }

    // What the driver builds once it inlines every call: each function's calls may add at most so
    // many tokens, and it may hold so many conditional operators with its calls in. A function's
    // size is that of its body plus, for each call, the callee's size; sizes are worked out once
    // per function, callees first, and stop growing past the bound. A function reached again through
    // its own calls is recursion, which the language forbids.
    bool Inlined()
    {
        struct Function {
            std::uint32_t name = 0;
            int definitions = 0;
            std::uint64_t own = 0, conditionals = 0;
            std::vector<std::size_t> calls;  // of other functions, one per call
            enum class State : std::uint8_t { unseen, open, done } state = State::unseen;
            std::uint64_t size = 0, inlined = 0, allConditionals = 0;
        };
        std::vector<Function> functions;
        std::unordered_map<std::uint32_t, std::size_t> byName;
        std::vector<std::pair<std::size_t, std::size_t>> bodies;  // per definition: [from, to)
        std::vector<std::size_t> owners;
        // Definitions are "name ( … ) { … }" outside every brace; overloads share their name's entry.
        for (std::size_t i = 0; i + 1 < _driver.size(); ++i) {
            if (IsPunctuator(_driver[i], "{")) {
                i = Closing(i) - 1;
                continue;
            }
            if (_driver[i].kind != Kind::identifier || !IsPunctuator(_driver[i + 1], "("))
                continue;
            const std::size_t after = Closing(i + 1);
            if (after >= _driver.size() || !IsPunctuator(_driver[after], "{"))
                continue;
            const auto [entry, added] = byName.emplace(_driver[i].text, functions.size());
            if (added) {
                functions.emplace_back();
                functions.back().name = _driver[i].text;
            }
            ++functions[entry->second].definitions;
            bodies.emplace_back(after, Closing(after));
            owners.push_back(entry->second);
            i = bodies.back().second - 1;
        }
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            Function& function = functions[owners[b]];
            const auto [from, to] = bodies[b];
            function.own += to - from;
            for (std::size_t i = from; i < to; ++i) {
                if (Holds(_conditional, _driver[i]))
                    ++function.conditionals;
                if (_driver[i].kind != Kind::identifier || i + 1 >= to || !IsPunctuator(_driver[i + 1], "("))
                    continue;
                const auto callee = byName.find(_driver[i].text);
                // An overloaded name calling itself calls another of its overloads, counted once.
                if (callee == byName.end() || (callee->second == owners[b] && function.definitions > 1))
                    continue;
                function.calls.push_back(callee->second);
            }
        }
        const std::uint64_t cap = std::max(ShaderExpansionCounter::kMaxInlinedTokens,
                                           ShaderExpansionCounter::kMaxFunctionConditionals) + 1;
        const auto add = [cap](std::uint64_t a, std::uint64_t b) { return std::min(cap, a + b); };
        std::vector<std::pair<std::size_t, std::size_t>> stack;  // function, next call to visit
        for (std::size_t root = 0; root < functions.size(); ++root) {
            if (functions[root].state != Function::State::unseen)
                continue;
            functions[root].state = Function::State::open;
            stack.emplace_back(root, 0);
            while (!stack.empty()) {
                auto& [at, next] = stack.back();
                Function& function = functions[at];
                if (next < function.calls.size()) {
                    Function& callee = functions[function.calls[next++]];
                    if (callee.state == Function::State::open) {
                        reason = "function '" + _texts[callee.name] + "' calls itself, which GLSL forbids";
                        return false;
                    }
                    if (callee.state == Function::State::unseen) {
                        callee.state = Function::State::open;
                        stack.emplace_back(function.calls[next - 1], 0);
                    }
                    continue;
                }
                function.allConditionals = function.conditionals;
                for (const std::size_t call : function.calls) {
                    function.inlined = add(function.inlined, functions[call].size);
                    function.allConditionals = add(function.allConditionals, functions[call].allConditionals);
                }
                function.size = add(function.own, function.inlined);
                function.state = Function::State::done;
                stack.pop_back();
            }
        }
        for (const Function& function : functions) {
            const std::string name = "function '" + _texts[function.name] + "'";
            if (function.inlined > ShaderExpansionCounter::kMaxInlinedTokens) {
                reason = "the calls of " + name + " inline more than " +
                         std::to_string(ShaderExpansionCounter::kMaxInlinedTokens) + " tokens";
                return false;
            }
            if (function.allConditionals > ShaderExpansionCounter::kMaxFunctionConditionals) {
                reason = name + " holds more than " +
                         std::to_string(ShaderExpansionCounter::kMaxFunctionConditionals) +
                         " conditional operators (?:, && and ||) with its calls inlined";
                return false;
            }
        }
        return true;
    }

    Macro* Find(const Token& token)
    {
        if (token.kind != Kind::identifier)
            return nullptr;
        const auto found = _macros.find(token.text);
        return found == _macros.end() || found->second.disabled ? nullptr : &found->second;
    }

    // The arguments of an invocation whose '(' is just before `from`; false when it is not closed.
    bool CollectArguments(const std::vector<Token>& in, std::size_t from, std::vector<std::vector<Token>>& arguments,
                          std::size_t& close)
    {
        int depth = 0;
        arguments.assign(1, {});
        for (std::size_t i = from; i < in.size(); ++i) {
            if (!Count(1))
                return false;
            const Token& token = in[i];
            if (IsPunctuator(token, ")") && depth == 0) {
                close = i;
                return true;
            }
            if (IsPunctuator(token, "("))
                ++depth;
            else if (IsPunctuator(token, ")"))
                --depth;
            if (IsPunctuator(token, ",") && depth == 0)
                arguments.emplace_back();
            else
                arguments.back().push_back(token);
        }
        return false;
    }

    bool Expand(const std::vector<Token>& in, std::vector<Token>& out, int depth)
    {
        if (depth > ShaderExpansionCounter::kMaxNesting) {
            reason = "its macros nest deeper than " + std::to_string(ShaderExpansionCounter::kMaxNesting) + " levels";
            return false;
        }
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Token& token = in[i];
            Macro* macro = Find(token);
            if (macro != nullptr && !macro->function) {
                macro->disabled = true;
                const bool ok = Expand(macro->body, out, depth + 1);
                macro->disabled = false;
                if (!ok)
                    return false;
                continue;
            }
            if (macro != nullptr && i + 1 < in.size() && IsPunctuator(in[i + 1], "(")) {
                std::vector<std::vector<Token>> arguments;
                std::size_t close = 0;
                if (!CollectArguments(in, i + 2, arguments, close)) {
                    if (!reason.empty())
                        return false;
                } else {
                    std::vector<std::vector<Token>> expanded(arguments.size());
                    for (std::size_t a = 0; a < arguments.size(); ++a)
                        if (!Expand(arguments[a], expanded[a], depth + 1))
                            return false;
                    std::vector<Token> replaced;
                    for (const Token& part : macro->body) {
                        if (IsPunctuator(part, "##"))
                            continue;
                        std::size_t param = 0;
                        while (param < macro->params.size() &&
                               (part.kind != Kind::identifier || macro->params[param] != part.text))
                            ++param;
                        if (param == macro->params.size()) {
                            if (!Emit(replaced, part))
                                return false;
                        } else if (param < expanded.size()) {
                            for (const Token& argument : expanded[param])
                                if (!Emit(replaced, argument))
                                    return false;
                        }
                    }
                    macro->disabled = true;
                    const bool ok = Expand(replaced, out, depth + 1);
                    macro->disabled = false;
                    if (!ok)
                        return false;
                    i = close;
                    continue;
                }
            }
            if (!Emit(out, token))
                return false;
        }
        return true;
    }

    bool Directive(const std::vector<Token>& tokens)
    {
        if (tokens.size() < 2 || tokens[1].kind != Kind::identifier)
            return true;
        const std::string name = _texts[tokens[1].text];
        const bool named = tokens.size() > 2 && tokens[2].kind == Kind::identifier;
        if (name == "ifdef" || name == "ifndef") {
            const bool active = Active();
            const bool defined = named && _macros.count(tokens[2].text) != 0;
            const bool value = active && defined == (name == "ifdef");
            _conditions.push_back({active, value, value});
            return true;
        }
        if (name == "if") {
            const bool active = Active();
            bool value = false;
            if (active && !Evaluate(tokens, value))
                return false;
            _conditions.push_back({active, value, value});
            return true;
        }
        if (name == "elif") {
            if (_conditions.empty())
                return true;
            Condition& condition = _conditions.back();
            bool value = false;
            if (condition.parent_active && !condition.taken && !Evaluate(tokens, value))
                return false;
            condition.active = value && condition.parent_active && !condition.taken;
            condition.taken = condition.taken || condition.active;
            return true;
        }
        if (name == "else") {
            if (!_conditions.empty()) {
                Condition& condition = _conditions.back();
                condition.active = condition.parent_active && !condition.taken;
                condition.taken = true;
            }
            return true;
        }
        if (name == "endif") {
            if (!_conditions.empty())
                _conditions.pop_back();
            return true;
        }
        if (!Active() || !named)
            return true;
        if (name == "undef") {
            _macros.erase(tokens[2].text);
        } else if (name == "define") {
            Macro macro;
            std::size_t body = 3;
            if (tokens.size() > 3 && IsPunctuator(tokens[3], "(") && !tokens[3].spaced) {
                macro.function = true;
                for (body = 4; body < tokens.size() && !IsPunctuator(tokens[body], ")"); ++body)
                    if (tokens[body].kind == Kind::identifier)
                        macro.params.push_back(tokens[body].text);
                ++body;
            }
            if (body < tokens.size())
                macro.body.assign(tokens.begin() + static_cast<std::ptrdiff_t>(body), tokens.end());
            _macros[tokens[2].text] = std::move(macro);
        }
        return true;
    }

    // The condition of an #if or #elif line; false with a reason only when counting stops. An
    // expression that does not read counts as false: the driver refuses it anyway.
    bool Evaluate(const std::vector<Token>& tokens, bool& value)
    {
        std::vector<Token> replaced;
        const Token one{Intern("1"), Kind::number, true};
        const Token zero{Intern("0"), Kind::number, true};
        for (std::size_t i = 2; i < tokens.size(); ++i) {
            if (tokens[i].kind != Kind::identifier || _texts[tokens[i].text] != "defined") {
                replaced.push_back(tokens[i]);
                continue;
            }
            const bool parenthesised = i + 1 < tokens.size() && IsPunctuator(tokens[i + 1], "(");
            const std::size_t at = parenthesised ? i + 2 : i + 1;
            if (at >= tokens.size())
                break;
            replaced.push_back(_macros.count(tokens[at].text) != 0 ? one : zero);
            i = parenthesised && at + 1 < tokens.size() && IsPunctuator(tokens[at + 1], ")") ? at + 1 : at;
        }
        _expression.clear();
        if (!Expand(replaced, _expression, 0))
            return false;
        _at = 0;
        _nesting = 0;
        std::int64_t result = 0;
        value = Binary(1, result) && _at == _expression.size() && result != 0;
        return true;
    }

    static int Precedence(const std::string& op)
    {
        static const std::unordered_map<std::string, int> kLevels = {
            {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
            {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},  {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
        const auto found = kLevels.find(op);
        return found == kLevels.end() ? 0 : found->second;
    }

    bool Binary(int lowest, std::int64_t& value)
    {
        if (!Unary(value))
            return false;
        while (_at < _expression.size() && _expression[_at].kind == Kind::punctuator) {
            const std::string& op = _texts[_expression[_at].text];
            const int level = Precedence(op);
            if (level == 0 || level < lowest)
                return true;
            ++_at;
            std::int64_t right = 0;
            if (!Binary(level + 1, right))
                return false;
            // Wrapping, as the driver's 32-bit arithmetic would not be undefined either.
            const auto a = static_cast<std::uint64_t>(value);
            const auto b = static_cast<std::uint64_t>(right);
            if ((op == "/" || op == "%") && right == 0)
                return false;
            if (op == "||") value = (value != 0 || right != 0) ? 1 : 0;
            else if (op == "&&") value = (value != 0 && right != 0) ? 1 : 0;
            else if (op == "|") value = static_cast<std::int64_t>(a | b);
            else if (op == "^") value = static_cast<std::int64_t>(a ^ b);
            else if (op == "&") value = static_cast<std::int64_t>(a & b);
            else if (op == "==") value = value == right ? 1 : 0;
            else if (op == "!=") value = value != right ? 1 : 0;
            else if (op == "<") value = value < right ? 1 : 0;
            else if (op == ">") value = value > right ? 1 : 0;
            else if (op == "<=") value = value <= right ? 1 : 0;
            else if (op == ">=") value = value >= right ? 1 : 0;
            else if (op == "<<") value = static_cast<std::int64_t>(a << (b & 63u));
            else if (op == ">>") value = value >> (b & 63u);
            else if (op == "+") value = static_cast<std::int64_t>(a + b);
            else if (op == "-") value = static_cast<std::int64_t>(a - b);
            else if (op == "*") value = static_cast<std::int64_t>(a * b);
            else if (right == -1) value = op == "/" ? static_cast<std::int64_t>(0 - a) : 0;
            else value = op == "/" ? value / right : value % right;
        }
        return true;
    }

    bool Unary(std::int64_t& value)
    {
        if (_at >= _expression.size() || ++_nesting > ShaderExpansionCounter::kMaxNesting)
            return false;
        const Token& token = _expression[_at++];
        const std::string& text = _texts[token.text];
        bool ok = true;
        if (token.kind == Kind::number) {
            value = static_cast<std::int64_t>(std::strtoull(text.c_str(), nullptr, 0));
        } else if (token.kind == Kind::identifier) {
            value = 0;
        } else if (text == "(") {
            ok = Binary(1, value) && _at < _expression.size() && IsPunctuator(_expression[_at++], ")");
        } else if (text == "+" || text == "-" || text == "!" || text == "~") {
            ok = Unary(value);
            const auto bits = static_cast<std::uint64_t>(value);
            if (text == "-") value = static_cast<std::int64_t>(0 - bits);
            else if (text == "!") value = value == 0 ? 1 : 0;
            else if (text == "~") value = static_cast<std::int64_t>(~bits);
        } else {
            ok = false;
        }
        --_nesting;
        return ok;
    }

    std::uint64_t _bound;
    std::unordered_map<std::string, std::uint32_t> _ids;
    std::vector<std::string> _texts;
    std::unordered_map<std::uint32_t, Macro> _macros;
    std::vector<Condition> _conditions;
    std::vector<Token> _expression;
    std::size_t _at = 0;
    int _nesting = 0;
    std::vector<std::uint32_t> _opening, _closing, _ending, _conditional;
    std::uint64_t _shaderTokens = 0;
    std::uint64_t _expressionTokens = 0;
    std::uint64_t _expressionConditionals = 0;
    // The tokens the driver gets, for the sizes of its functions.
    std::vector<Token> _driver;
    int _brackets = 0;
};

}  // namespace

ShaderExpansionCounter::ShaderExpansionCounter(std::uint64_t bound) : _bound(bound) {}

bool ShaderExpansionCounter::Fits(std::string_view source)
{
    Expander expander(_bound);
    const bool fits = expander.Run(source);
    _counted = expander.counted;
    _reason = fits ? std::string() : expander.reason;
    return fits;
}

}  // namespace zav
