// A regular expression given by a script (macros, variable and object name patterns): ECMAScript-style
// syntax, matched by PCRE2 with bounded time and memory, so that no pattern or text stalls the player.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

// PCRE2's compiled pattern, 32-bit code units (the engine's wchar_t).
struct pcre2_real_code_32;

namespace zav::CoreUtility {

class ScriptPattern {
public:
    // Longer patterns are refused before compiling.
    static constexpr std::size_t kMaxPatternLength = 10000;

    enum class Compiled { ok, tooLong, invalid };
    enum class Result { match, noMatch, tooCostly, outputTooLong };

    explicit ScriptPattern(std::wstring_view pattern);
    ~ScriptPattern();
    ScriptPattern(const ScriptPattern&) = delete;
    ScriptPattern& operator=(const ScriptPattern&) = delete;

    Compiled State() const { return _state; }
    bool IsValid() const { return _state == Compiled::ok; }

    // Whether the whole text matches (std::regex_match). noMatch for a pattern that is not valid.
    Result MatchWhole(std::wstring_view text) const;
    // Every match replaced as std::regex_replace does: "$&", "$0" to "$99", "$`", "$'" and "$$"; any
    // other '$' stays. out is the whole new text for match and noMatch; for tooCostly and
    // outputTooLong (more than maxLength characters) its content is unspecified.
    Result Replace(std::wstring_view text, std::wstring_view replacement, std::wstring& out,
                   std::size_t maxLength = std::numeric_limits<std::size_t>::max()) const;

    // The errors callers log; `who` names the macro kind or the command that gave the pattern.
    static std::wstring TooLongText(std::wstring_view who, std::wstring_view pattern);
    static std::wstring TooCostlyText(std::wstring_view who, std::wstring_view pattern);

private:
    pcre2_real_code_32* _code = nullptr;
    Compiled _state = Compiled::invalid;
};

}  // namespace zav::CoreUtility
