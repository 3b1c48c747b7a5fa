#include "Code/90.Utility/ScriptPattern.h"

#include <cstdint>
#include <memory>

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace zav::CoreUtility {

namespace {

static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR), "engine text is UTF-32");

// The options that bring PCRE2 closest to ECMAScript: \u and \x as there, a reference to an unset group
// matching nothing, '$' only at the very end, "[]" and "[^]", '.' stopping at CR and LF. Every item
// calls back, so that one budget bounds the whole search (PCRE2's own limits restart at each start
// position). No UTF mode: a 32-bit code unit is a character already, as it is for std::wregex, and
// UTF mode would check the whole text again on every call of a replacement.
constexpr uint32_t kCompileOptions = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY |
                                     PCRE2_ALLOW_EMPTY_CLASS | PCRE2_AUTO_CALLOUT;
// Per start position: about 20 ms of backtracking.
constexpr uint32_t kMatchLimit = 1'000'000;
// Nested backtracking points (a group repeated some ten thousand times takes them all, in about
// 40 ms), and the memory they may take (KiB).
constexpr uint32_t kDepthLimit = 20'000;
constexpr uint32_t kHeapLimitKiB = 16 * 1024;
// Pattern items tried over one whole match or replacement, all start positions together.
constexpr uint64_t kStepBudget = 10'000'000;

// An empty view may have no data; PCRE2 wants a pointer all the same.
PCRE2_SPTR Units(std::wstring_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : L""); }

int CountStep(pcre2_callout_block*, void* data)
{
    uint64_t& left = *static_cast<uint64_t*>(data);
    if (left == 0)
        return PCRE2_ERROR_MATCHLIMIT;
    --left;
    return 0;
}

struct MatchContextFree {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// One match or replacement: its limits, its step budget and the match data, freed at the end so that
// no backtracking memory is kept.
class MatchRun {
public:
    explicit MatchRun(const pcre2_code* code)
        : _code(code), _context(pcre2_match_context_create(nullptr)),
          _data(pcre2_match_data_create_from_pattern(code, nullptr))
    {
        if (!_context)
            return;
        pcre2_set_match_limit(_context.get(), kMatchLimit);
        pcre2_set_depth_limit(_context.get(), kDepthLimit);
        pcre2_set_heap_limit(_context.get(), kHeapLimitKiB);
        pcre2_set_callout(_context.get(), CountStep, &_stepsLeft);
    }
    // The context points at the step budget inside.
    MatchRun(const MatchRun&) = delete;
    MatchRun& operator=(const MatchRun&) = delete;

    // PCRE2's answer: the group count plus one on a match, a negative error code otherwise.
    int Match(std::wstring_view text, std::size_t start, uint32_t options)
    {
        if (!_context || !_data)
            return PCRE2_ERROR_NOMEMORY;
        return pcre2_match(_code, Units(text), text.size(), start, options, _data.get(), _context.get());
    }

    const PCRE2_SIZE* Offsets() const { return pcre2_get_ovector_pointer(_data.get()); }

private:
    const pcre2_code* _code;
    uint64_t _stepsLeft = kStepBudget;
    std::unique_ptr<pcre2_match_context, MatchContextFree> _context;
    std::unique_ptr<pcre2_match_data, MatchDataFree> _data;
};

// Any failure other than "no match" is a limit, or memory the limits did not leave.
ScriptPattern::Result FailureResult(int rc)
{
    return rc == PCRE2_ERROR_NOMATCH ? ScriptPattern::Result::noMatch : ScriptPattern::Result::tooCostly;
}

// Adds a piece unless the text would grow past its bound.
bool AppendBounded(std::wstring& out, std::wstring_view piece, std::size_t maxLength)
{
    if (piece.size() > maxLength - out.size())
        return false;
    out += piece;
    return true;
}

// The replacement for one match, expanded by the rules of std::regex_replace's default format.
// groups: the number of groups plus one.
bool AppendExpansion(std::wstring& out, std::wstring_view text, std::wstring_view replacement,
                     const PCRE2_SIZE* offsets, int groups, std::size_t prefixStart, std::size_t maxLength)
{
    auto slice = [&](PCRE2_SIZE from, PCRE2_SIZE to) {
        return from == PCRE2_UNSET ? std::wstring_view() : text.substr(from, to - from);
    };
    std::size_t i = 0;
    while (true) {
        const std::size_t dollar = replacement.find(L'$', i);
        if (!AppendBounded(out, replacement.substr(i, dollar == std::wstring_view::npos ? dollar : dollar - i),
                           maxLength))
            return false;
        if (dollar == std::wstring_view::npos)
            return true;
        i = dollar + 1;
        std::wstring_view piece = L"$";
        if (i < replacement.size()) {
            const wchar_t next = replacement[i];
            if (next == L'$') {
                ++i;
            } else if (next == L'&') {
                ++i;
                piece = slice(offsets[0], offsets[1]);
            } else if (next == L'`') {
                ++i;
                piece = text.substr(prefixStart, offsets[0] - prefixStart);
            } else if (next == L'\'') {
                ++i;
                piece = text.substr(offsets[1]);
            } else if (next >= L'0' && next <= L'9') {
                // One digit, or two when a second follows; a group that does not exist gives nothing.
                int number = next - L'0';
                ++i;
                if (i < replacement.size() && replacement[i] >= L'0' && replacement[i] <= L'9')
                    number = number * 10 + (replacement[i++] - L'0');
                piece = number < groups ? slice(offsets[2 * number], offsets[2 * number + 1]) : std::wstring_view();
            }
        }
        if (!AppendBounded(out, piece, maxLength))
            return false;
    }
}

}  // namespace

ScriptPattern::ScriptPattern(std::wstring_view pattern)
{
    if (pattern.size() > kMaxPatternLength) {
        _state = Compiled::tooLong;
        return;
    }
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context)
        return;
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    _code = pcre2_compile(Units(pattern), pattern.size(), kCompileOptions, &error, &errorOffset, context);
    pcre2_compile_context_free(context);
    _state = _code ? Compiled::ok : Compiled::invalid;
}

ScriptPattern::~ScriptPattern() { pcre2_code_free(_code); }

ScriptPattern::Result ScriptPattern::MatchWhole(std::wstring_view text) const
{
    if (!_code)
        return Result::noMatch;
    MatchRun run(_code);
    const int rc = run.Match(text, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
    return rc >= 0 ? Result::match : FailureResult(rc);
}

ScriptPattern::Result ScriptPattern::Replace(std::wstring_view text, std::wstring_view replacement,
                                             std::wstring& out, std::size_t maxLength) const
{
    out.clear();
    if (!_code) {
        out = text;
        return Result::noMatch;
    }
    MatchRun run(_code);
    bool replaced = false;
    std::size_t copyFrom = 0;
    std::size_t start = 0;
    uint32_t options = 0;
    while (start <= text.size()) {
        const int rc = run.Match(text, start, options);
        if (rc == PCRE2_ERROR_NOMATCH && options != 0) {
            // No longer match where an empty one was: the search goes on one character later.
            options = 0;
            ++start;
            continue;
        }
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0)
            return FailureResult(rc);
        const PCRE2_SIZE* offsets = run.Offsets();
        // A match reported outside the text still to replace ("\K" tricks) replaces nothing.
        if (offsets[1] < offsets[0] || offsets[0] < copyFrom)
            break;
        if (!AppendBounded(out, text.substr(copyFrom, offsets[0] - copyFrom), maxLength)
            || !AppendExpansion(out, text, replacement, offsets, rc, copyFrom, maxLength))
            return Result::outputTooLong;
        replaced = true;
        copyFrom = offsets[1];
        start = offsets[1];
        // After an empty match, only a longer one may start at the same place.
        options = offsets[0] == offsets[1] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    }
    if (!AppendBounded(out, text.substr(copyFrom), maxLength))
        return Result::outputTooLong;
    return replaced ? Result::match : Result::noMatch;
}

std::wstring ScriptPattern::TooLongText(std::wstring_view who, std::wstring_view pattern)
{
    return fmt::format(L"{}: pattern longer than {} characters: '{}'", who, kMaxPatternLength, pattern);
}

std::wstring ScriptPattern::TooCostlyText(std::wstring_view who, std::wstring_view pattern)
{
    return fmt::format(L"{}: pattern too costly: '{}'", who, pattern);
}

}  // namespace zav::CoreUtility
