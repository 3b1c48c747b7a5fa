/*
 * Matches Lua patterns for string.find, match, gmatch and gsub, counting the work as it goes so
 * that a costly pattern ends in a Lua error instead of holding up the engine. Each library
 * function reads its arguments, builds a LuaPatternMatch on the stack and calls MatchAt for one
 * start position after another; Match walks the pattern from there and recurses for captures and
 * quantifiers. The captures left by a successful attempt stay in the matcher until the next
 * MatchAt, so they must be pushed before that. Steps are summed over the matcher's life, so all
 * start positions of one call draw on the same allowance. Errors leave through luaL_error and skip
 * the C++ frames between.
 */
#include "Code/88.Managers/ExternScriptMgr/LuaPatternMatch.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <type_traits>

#include <lua.hpp>

#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"

namespace zav {

// A Lua error jumps over the frames between it and its catcher: nothing in them may need a destructor.
static_assert(std::is_trivially_destructible_v<LuaPatternMatch>);

namespace {

constexpr char kEscape = '%';
// A pattern with none of these is plain text to string.find. A lone ']' is not among them, as it
// has a meaning only after '['.
constexpr const char* kSpecials = "^$*+?.([%-";

// Whether the byte c belongs to the class named by the letter after '%'. An upper-case letter
// negates its class: for %D and '7', isdigit holds and the result is turned to false. A character
// that names no class stands for itself, so %. matches a dot, and that return comes before the
// negation. c must be a byte value from 0 to 255, as the ctype functions require.
bool ClassMatches(int c, int classLetter)
{
    bool result = false;
    switch (std::tolower(classLetter)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'g': result = std::isgraph(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    // Deprecated in Lua 5.3, still the NUL character there.
    case 'z': result = c == 0; break;
    default: return classLetter == c;
    }
    return std::isupper(classLetter) ? !result : result;
}

// Through unsigned char, since a plain char may be negative for bytes above 127, which the ctype
// functions and the range comparisons of a set can't take.
unsigned char Byte(const char* at) { return static_cast<unsigned char>(*at); }

}  // namespace

// Keeps pointers into the two Lua strings without copying them, so the caller must keep both
// strings reachable from Lua (as arguments or upvalues) while the matcher is in use. Ends are
// found from the lengths, so zero bytes in either string are ordinary characters.
LuaPatternMatch::LuaPatternMatch(lua_State* L, const char* function, const char* source, std::size_t sourceLength,
                                 const char* pattern, std::size_t patternLength)
    : _L(L), _function(function), _source(source), _sourceEnd(source + sourceLength),
      _patternEnd(pattern + patternLength), _steps(CExternScriptMgr::PatternSteps(L)), _stepsLeft(_steps),
      _captures()
{
}

// Doesn't return: luaL_error leaves the function. Callers rely on this and go on to read through
// pointers that the failed check has just ruled out.
void LuaPatternMatch::Fail(const char* message) const
{
    luaL_error(_L, "%s: %s", _function, message);
    __builtin_unreachable();
}

// Charges the steps counted since the last settlement, then opens a new window. The difference
// also covers an overshoot: with a window of 1000 and _untilCheck at -200, 1200 steps are charged.
void LuaPatternMatch::SettleSteps()
{
    _stepsLeft -= _window - _untilCheck;
    if (_stepsLeft < 0)
        luaL_error(_L, "%s: the pattern takes more than %I matching steps; refused", _function,
                   static_cast<lua_Integer>(_steps));
    // A long match still ends with its run (its time, a request to end the player).
    CExternScriptMgr::CheckRun(_L);
    // The last window shrinks to what is left, so the limit is noticed when it is reached and not
    // a whole window later.
    _window = std::min(kStepsPerCheck, _stepsLeft);
    _untilCheck = _window;
}

// One attempt with the text starting at exactly s; returns the end of the match or null. Captures
// and depth start afresh here, but the steps do not.
const char* LuaPatternMatch::MatchAt(const char* s, const char* p)
{
    _level = 0;
    _depthLeft = kMaxDepth;
    return Match(s, p);
}

// Returns the position just past the single-character item at p, where a quantifier may stand: one
// character, an escape pair such as %a, or a whole set. It also checks that the item is complete,
// so SingleMatch and MatchBracketClass can read it without looking for the pattern's end.
const char* LuaPatternMatch::ClassEnd(const char* p)
{
    const char c = *p++;
    if (c == kEscape) {
        if (p == _patternEnd)
            Fail("malformed pattern (ends with '%')");
        return p + 1;
    }
    if (c == '[') {
        if (p < _patternEnd && *p == '^')
            ++p;
        // The first character of a set is itself even when it is ']'.
        do {
            // For "[]]" the first turn consumes the ']' after the bracket and the second ']'
            // closes the set. Reaching the pattern's end keeps the loop going for one more turn,
            // in which the check below reports the missing bracket.
            CountSteps(1);
            if (p == _patternEnd)
                Fail("malformed pattern (missing ']')");
            // An escaped character is skipped together with its '%', so the first ']' in "[%]]"
            // doesn't close the set.
            if (*p++ == kEscape && p < _patternEnd)
                ++p;
        } while (p == _patternEnd || *p != ']');
        return p + 1;
    }
    return p;
}

// Tests c against the set that opens at p and whose ']' is at closing. The first member that fits
// decides: it returns true for a plain set and false for one that starts with '^'.
bool LuaPatternMatch::MatchBracketClass(int c, const char* p, const char* closing)
{
    bool matches = true;
    if (*(p + 1) == '^') {
        matches = false;
        ++p;
    }
    while (++p < closing) {
        CountSteps(1);
        if (*p == kEscape) {
            ++p;
            if (ClassMatches(c, Byte(p)))
                return matches;
        } else if (*(p + 1) == '-' && p + 2 < closing) {
            // A range needs a character on both sides of the '-' before the closing bracket: [a-z]
            // is a range, while in [a-] the '-' stands for itself.
            if (Byte(p) <= c && c <= Byte(p + 2))
                return matches;
            p += 2;
        } else if (Byte(p) == c) {
            return matches;
        }
    }
    return !matches;
}

// Whether the one character at s fits the item from p to classEnd. The end of the text fits
// nothing, not even '.', which is what stops the loops in MaxExpand and MinExpand.
bool LuaPatternMatch::SingleMatch(const char* s, const char* p, const char* classEnd)
{
    if (s >= _sourceEnd)
        return false;
    const int c = Byte(s);
    switch (*p) {
    case '.': return true;
    case kEscape: return ClassMatches(c, Byte(p + 1));
    case '[': return MatchBracketClass(c, p, classEnd - 1);
    default: return Byte(p) == c;
    }
}

// Here p is at the two delimiters after "%b". With "()" and the text "(a(b)c)" the depth goes 1,
// 2, 1, 0, and the result is the position after the last bracket; null if the text ends first.
const char* LuaPatternMatch::MatchBalance(const char* s, const char* p)
{
    if (p >= _patternEnd - 1)
        Fail("malformed pattern (missing arguments to '%b')");
    if (s >= _sourceEnd || *s != *p)
        return nullptr;
    const char open = *p;
    const char close = *(p + 1);
    int depth = 1;
    while (++s < _sourceEnd) {
        CountSteps(1);
        // The closing character is tested first, so that with two equal delimiters, as in %b'',
        // the next one closes the pair instead of nesting deeper.
        if (*s == close) {
            if (--depth == 0)
                return s + 1;
        } else if (*s == open) {
            ++depth;
        }
    }
    return nullptr;
}

// Handles '*' and '+': takes as many characters as fit, then gives them back until the rest of the
// pattern matches. For "a*ab" on "aab" it takes two, fails to match "ab" at the 'b', and succeeds
// after giving one back. The rest starts at classEnd + 1, past the quantifier.
const char* LuaPatternMatch::MaxExpand(const char* s, const char* p, const char* classEnd)
{
    std::ptrdiff_t count = 0;
    while (SingleMatch(s + count, p, classEnd)) {
        CountSteps(1);
        ++count;
    }
    // The longest run first, then one shorter at a time.
    for (; count >= 0; --count)
        if (const char* end = Match(s + count, classEnd + 1))
            return end;
    return nullptr;
}

// Handles '-': tries the rest of the pattern first and takes one more character only when that
// fails, so the shortest run wins.
const char* LuaPatternMatch::MinExpand(const char* s, const char* p, const char* classEnd)
{
    for (;;) {
        if (const char* end = Match(s, classEnd + 1))
            return end;
        if (!SingleMatch(s, p, classEnd))
            return nullptr;
        ++s;
    }
}

// Opens a capture and matches the rest of the pattern inside this call, so that a failure can be
// undone here. In what it gets kUnfinished for a '(' still to be closed, or kPosition for "()",
// which is complete at once.
const char* LuaPatternMatch::StartCapture(const char* s, const char* p, std::ptrdiff_t what)
{
    if (_level >= kMaxCaptures)
        Fail("too many captures");
    _captures[_level] = {s, what};
    ++_level;
    const char* end = Match(s, p);
    // Dropping the level again lets another alternative further up reuse the slot; entries at or
    // above _level don't count as captures.
    if (!end)
        --_level;
    return end;
}

// Closes the innermost capture still open: in "((a)b)" the first ')' ends the second capture and
// the next one ends the first.
const char* LuaPatternMatch::EndCapture(const char* s, const char* p)
{
    int open = _level - 1;
    while (open >= 0 && _captures[open].length != kUnfinished)
        --open;
    if (open < 0)
        Fail("invalid pattern capture");
    _captures[open].length = s - _captures[open].start;
    const char* end = Match(s, p);
    // Open again on failure, because an earlier quantifier may retry with another length and reach
    // this ')' a second time.
    if (!end)
        _captures[open].length = kUnfinished;
    return end;
}

// Turns the digit of %1 to %9 into an index from 0. %0, a capture not yet started and one still
// open, as in "(%1)", are errors.
int LuaPatternMatch::CheckedCapture(int index) const
{
    index -= '1';
    if (index < 0 || index >= _level || _captures[index].length == kUnfinished) {
        luaL_error(_L, "%s: invalid capture index %%%d", _function, index + 1);
        __builtin_unreachable();
    }
    return index;
}

// Matches the same bytes that an earlier capture took. The length is compared with the remaining
// text before memcmp, which would otherwise read past its end.
const char* LuaPatternMatch::MatchCapture(const char* s, int index)
{
    const Capture& capture = _captures[CheckedCapture(index)];
    const auto length = static_cast<std::size_t>(capture.length);
    if (static_cast<std::size_t>(_sourceEnd - s) < length)
        return nullptr;
    CountSteps(length);
    return std::memcmp(capture.start, s, length) == 0 ? s + length : nullptr;
}

// Matches the pattern from p against the text from s and returns where the match ends, or null.
// Items with one way to go on advance s and p within the loop; recursion is kept for places that
// may have to back up, so a long literal pattern uses no depth. Each outcome leaves the loop by
// break, so that the depth taken here is given back at the bottom.
const char* LuaPatternMatch::Match(const char* s, const char* p)
{
    if (_depthLeft-- == 0)
        Fail("pattern too complex");
    const char* result = nullptr;
    for (;;) {
        CountSteps(1);
        if (p == _patternEnd) {
            result = s;
            break;
        }
        if (*p == '(') {
            result = (p + 1 < _patternEnd && *(p + 1) == ')') ? StartCapture(s, p + 2, kPosition)
                                                              : StartCapture(s, p + 1, kUnfinished);
            break;
        }
        if (*p == ')') {
            result = EndCapture(s, p + 1);
            break;
        }
        // An anchor only as the pattern's last character; anywhere else '$' falls through and
        // matches itself.
        if (*p == '$' && p + 1 == _patternEnd) {
            result = s == _sourceEnd ? s : nullptr;
            break;
        }
        // A '%' at the very end also falls through, to ClassEnd, which reports it.
        if (*p == kEscape && p + 1 < _patternEnd) {
            const char next = *(p + 1);
            if (next == 'b') {
                s = MatchBalance(s, p + 2);
                if (!s)
                    break;
                // Past "%b" and its two delimiters.
                p += 4;
                continue;
            }
            if (next == 'f') {
                p += 2;
                if (p >= _patternEnd || *p != '[')
                    Fail("missing '[' after '%f' in pattern");
                const char* classEnd = ClassEnd(p);
                // The frontier %f[set] matches between two characters, where the previous one is
                // outside the set and the current one inside, and consumes no text. Both ends of
                // the text count as a zero byte. The comparison is with the start of the whole
                // text, so a search begun at a later position still sees the character before it.
                const int previous = s == _source ? '\0' : Byte(s - 1);
                const int current = s < _sourceEnd ? Byte(s) : '\0';
                if (!MatchBracketClass(previous, p, classEnd - 1) && MatchBracketClass(current, p, classEnd - 1)) {
                    p = classEnd;
                    continue;
                }
                break;
            }
            if (std::isdigit(Byte(p + 1))) {
                s = MatchCapture(s, Byte(p + 1));
                if (!s)
                    break;
                p += 2;
                continue;
            }
        }
        const char* classEnd = ClassEnd(p);
        const char quantifier = classEnd < _patternEnd ? *classEnd : '\0';
        if (!SingleMatch(s, p, classEnd)) {
            // A class that may match nothing is passed over; any other ends this attempt.
            if (quantifier == '*' || quantifier == '?' || quantifier == '-') {
                p = classEnd + 1;
                continue;
            }
            break;
        }
        // Tries with the character taken first; if the rest then fails, the loop goes on without
        // it at the same s, which needs no second recursion.
        if (quantifier == '?') {
            if (const char* end = Match(s + 1, classEnd + 1)) {
                result = end;
                break;
            }
            p = classEnd + 1;
            continue;
        }
        // The first character has already matched, so MaxExpand starts after it and may go down to
        // zero more.
        if (quantifier == '+') {
            result = MaxExpand(s + 1, p, classEnd);
            break;
        }
        if (quantifier == '*') {
            result = MaxExpand(s, p, classEnd);
            break;
        }
        if (quantifier == '-') {
            result = MinExpand(s, p, classEnd);
            break;
        }
        ++s;
        p = classEnd;
    }
    ++_depthLeft;
    return result;
}

// Pushes capture i, counted from 0. Without any captures, index 0 means the whole match from s to
// e, which is how %1 works in a replacement for a pattern that has none. A position capture is
// pushed as an integer counted from 1.
void LuaPatternMatch::PushCapture(int i, const char* s, const char* e)
{
    if (i >= _level) {
        if (i != 0)
            luaL_error(_L, "%s: invalid capture index %%%d", _function, i + 1);
        lua_pushlstring(_L, s, static_cast<std::size_t>(e - s));
        return;
    }
    const Capture& capture = _captures[i];
    if (capture.length == kUnfinished)
        Fail("unfinished capture");
    if (capture.length == kPosition)
        lua_pushinteger(_L, static_cast<lua_Integer>(capture.start - _source) + 1);
    else
        lua_pushlstring(_L, capture.start, static_cast<std::size_t>(capture.length));
}

// Pushes all captures and returns their number. With whole set, a pattern without captures yields
// the whole match; without it, nothing is pushed, and s and e are not used.
int LuaPatternMatch::PushCaptures(const char* s, const char* e, bool whole)
{
    const int count = (_level == 0 && whole) ? 1 : _level;
    luaL_checkstack(_L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        PushCapture(i, s, e);
    return count;
}

// ---- The library functions ----

namespace {

// A position from the library's arguments: negative counts from the end; 0 stays 0.
std::size_t RelativePosition(lua_Integer position, std::size_t length)
{
    if (position >= 0)
        return static_cast<std::size_t>(position);
    if (static_cast<std::size_t>(0) - static_cast<std::size_t>(position) > length)
        return 0;
    // For length 5, -1 gives 5 and -5 gives 1, while -6 was turned to 0 above. Adding 1 before
    // negating keeps the smallest integer from overflowing.
    return length - static_cast<std::size_t>(-(position + 1));
}

bool HasSpecials(const char* pattern, std::size_t length)
{
    // strchr also finds the terminator of kSpecials, so a zero byte in the pattern has to be
    // excluded by hand.
    for (std::size_t i = 0; i < length; ++i)
        if (std::strchr(kSpecials, pattern[i]) && pattern[i] != '\0')
            return true;
    return false;
}

// The text is searched a window at a time, each counted as the bytes it spans: the search takes time
// linear in them, and a find near the start of a long text costs little. Windows double, so that
// their overlaps add little to a long search.
constexpr std::size_t kPlainWindow = 65536;

const char* FindPlain(LuaPatternMatch& matcher, const char* text, std::size_t length, const char* wanted,
                      std::size_t wantedLength)
{
    if (wantedLength == 0)
        return text;
    if (wantedLength > length)
        return nullptr;
    // Windows overlap by one byte less than the wanted text, so no occurrence falls between two.
    std::size_t stride = std::max(kPlainWindow, wantedLength);
    for (std::size_t at = 0; at + wantedLength <= length; at += stride, stride *= 2) {
        // With 10 wanted bytes the first window spans 65545 bytes and the second starts at 65536,
        // nine bytes before the first one's end.
        const std::size_t span = std::min(length - at, stride + wantedLength - 1);
        matcher.CountSteps(span);
        if (void* found = ::memmem(text + at, span, wanted, wantedLength))
            return static_cast<const char*>(found);
    }
    return nullptr;
}

// Shared body of string.find and string.match: find returns the first and last position followed
// by the captures, match the captures or the whole match. Both return nil when nothing matches.
int FindOrMatch(lua_State* L, bool find)
{
    const char* function = find ? "string.find" : "string.match";
    std::size_t length = 0;
    std::size_t patternLength = 0;
    const char* source = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    std::size_t init = RelativePosition(luaL_optinteger(L, 3, 1), length);
    if (init < 1)
        init = 1;
    // A start one past the last character is still allowed, since an empty pattern can match
    // there.
    if (init > length + 1) {
        lua_pushnil(L);
        return 1;
    }
    LuaPatternMatch matcher(L, function, source, length, pattern, patternLength);
    if (find && (lua_toboolean(L, 4) || !HasSpecials(pattern, patternLength))) {
        const char* at = FindPlain(matcher, source + init - 1, length - init + 1, pattern, patternLength);
        if (!at) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushinteger(L, static_cast<lua_Integer>(at - source) + 1);
        // The end is inclusive and counted from 1: three bytes found at offset 2 give 3 and 5. An
        // empty pattern gives an end one less than its start.
        lua_pushinteger(L, static_cast<lua_Integer>(at - source + patternLength));
        return 2;
    }
    const bool anchored = patternLength > 0 && *pattern == '^';
    const char* p = anchored ? pattern + 1 : pattern;
    const char* s = source + init - 1;
    do {
        if (const char* end = matcher.MatchAt(s, p)) {
            if (!find)
                return matcher.PushCaptures(s, end, true);
            lua_pushinteger(L, static_cast<lua_Integer>(s - source) + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(end - source));
            return matcher.PushCaptures(nullptr, nullptr, false) + 2;
        }
    } while (s++ < matcher.SourceEnd() && !anchored);
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int MatchFunction(lua_State* L) { return FindOrMatch(L, false); }

// Where gmatch's iterator stands in its text; kept as offsets, since each call may come from
// another coroutine.
struct GmatchPosition {
    std::size_t next;
    std::size_t lastEnd;
    // Tells a match that ended at offset 0 from no match so far, as lastEnd is 0 in both cases.
    bool matched;
};

// One step of the iterator, with the text, the pattern and the position as upvalues. It builds a
// new matcher, so each step has its own allowance of matching steps. The pattern is passed whole:
// a leading '^' is no anchor here but matches itself.
int GmatchNext(lua_State* L)
{
    std::size_t length = 0;
    std::size_t patternLength = 0;
    const char* source = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* pattern = lua_tolstring(L, lua_upvalueindex(2), &patternLength);
    auto* position = static_cast<GmatchPosition*>(lua_touserdata(L, lua_upvalueindex(3)));
    LuaPatternMatch matcher(L, "string.gmatch", source, length, pattern, patternLength);
    for (const char* s = source + position->next; s <= matcher.SourceEnd(); ++s) {
        const char* end = matcher.MatchAt(s, pattern);
        // An empty match where the last one ended is passed over.
        if (end && !(position->matched && static_cast<std::size_t>(end - source) == position->lastEnd)) {
            position->next = position->lastEnd = static_cast<std::size_t>(end - source);
            position->matched = true;
            return matcher.PushCaptures(s, end, true);
        }
    }
    // Past the text's end, so each further call finishes at once with no results.
    position->next = length + 1;
    return 0;
}

int Gmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    // Drops extra arguments, so that the userdata pushed next becomes the third upvalue. The
    // closure keeps both strings alive between calls.
    lua_settop(L, 2);
    auto* position = static_cast<GmatchPosition*>(lua_newuserdata(L, sizeof(GmatchPosition)));
    *position = {0, 0, false};
    lua_pushcclosure(L, GmatchNext, 3);
    return 1;
}

// The replacement text with %0–%9 and %%; the buffer is on the stack below the captures pushed.
void AddReplacementText(lua_State* L, LuaPatternMatch& matcher, luaL_Buffer& buffer, const char* s, const char* e)
{
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    // Charged for each match, since a long replacement text repeated for many matches costs time
    // of its own.
    matcher.CountSteps(length);
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != kEscape) {
            luaL_addchar(&buffer, text[i]);
            continue;
        }
        ++i;
        // A '%' at the very end gives a zero byte here, which is neither a digit nor '%', and so
        // raises the error below.
        const char next = i < length ? text[i] : '\0';
        if (!std::isdigit(static_cast<unsigned char>(next))) {
            if (next != kEscape)
                luaL_error(L, "string.gsub: invalid use of '%c' in replacement string", kEscape);
            luaL_addchar(&buffer, next);
        } else if (next == '0') {
            luaL_addlstring(&buffer, s, static_cast<std::size_t>(e - s));
        } else {
            matcher.PushCapture(next - '1', s, e);
            // A position capture is an integer, so it is converted; the original is then removed,
            // leaving just the string above the buffer for luaL_addvalue.
            luaL_tolstring(L, -1, nullptr);
            lua_remove(L, -2);
            luaL_addvalue(&buffer);
        }
    }
}

// Appends what replaces the match from s to e. A function is called with the captures, a table is
// looked up by the first capture, or by the whole match if there are none, and text is expanded by
// AddReplacementText, which fills the buffer itself.
void AddReplacement(lua_State* L, LuaPatternMatch& matcher, luaL_Buffer& buffer, const char* s, const char* e,
                    int replacementType)
{
    if (replacementType == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int count = matcher.PushCaptures(s, e, true);
        lua_call(L, count, 1);
    } else if (replacementType == LUA_TTABLE) {
        matcher.PushCapture(0, s, e);
        lua_gettable(L, 3);
    } else {
        AddReplacementText(L, matcher, buffer, s, e);
        return;
    }
    // false or nil keeps the matched text.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<std::size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "string.gsub: invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(&buffer);
}

int Gsub(lua_State* L)
{
    std::size_t length = 0;
    std::size_t patternLength = 0;
    const char* source = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const int replacementType = lua_type(L, 3);
    // The default is the most matches there can be, one at each position and one at the end: an
    // empty pattern matches "abc" four times.
    const lua_Integer most = luaL_optinteger(L, 4, static_cast<lua_Integer>(length) + 1);
    luaL_argcheck(L,
                  replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING || replacementType == LUA_TFUNCTION
                      || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    const bool anchored = patternLength > 0 && *pattern == '^';
    const char* p = anchored ? pattern + 1 : pattern;
    LuaPatternMatch matcher(L, "string.gsub", source, length, pattern, patternLength);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    const char* s = source;
    // Null differs from any match end, so an empty match at the very start counts.
    const char* lastEnd = nullptr;
    lua_Integer count = 0;
    while (count < most) {
        const char* end = matcher.MatchAt(s, p);
        // An empty match right where the last one ended is not replaced again; one character is
        // copied instead and the search moves on. With "%w*" on "abc" the first match takes
        // everything, the empty one at the end is passed over, and the count is 1.
        if (end && end != lastEnd) {
            ++count;
            AddReplacement(L, matcher, buffer, s, end, replacementType);
            s = lastEnd = end;
        } else if (s < matcher.SourceEnd()) {
            luaL_addchar(&buffer, *s++);
        } else {
            break;
        }
        if (anchored)
            break;
    }
    // The text after the last match, or the whole text when the limit is zero or less.
    luaL_addlstring(&buffer, s, static_cast<std::size_t>(matcher.SourceEnd() - s));
    luaL_pushresult(&buffer);
    lua_pushinteger(L, count);
    return 2;
}

}  // namespace

// Puts the four functions into the global string table, which must exist by then, so the string
// library has to be opened first. Its other functions stay as they are.
void LuaPatternMatch::ReplaceStringFunctions(lua_State* L)
{
    lua_getglobal(L, "string");
    lua_pushcfunction(L, Find);
    lua_setfield(L, -2, "find");
    lua_pushcfunction(L, MatchFunction);
    lua_setfield(L, -2, "match");
    lua_pushcfunction(L, Gmatch);
    lua_setfield(L, -2, "gmatch");
    lua_pushcfunction(L, Gsub);
    lua_setfield(L, -2, "gsub");
    lua_pop(L, 1);
}

}  // namespace zav
