/*
 * Pins the words that to_string gives for seven settings enums, together with the failed check
 * that an unknown number raises. The table pairs a closure with the expected word, and a closure
 * casts its raw number and converts it when the loop calls it. That delay matters: the loop reads
 * the failed-check total just before the call and again after it, so a conversion done while the
 * table was built would be missed.
 */
#include "Code/00.Core/SysVars.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Code/90.Utility/Check.h"

namespace zav {
namespace {

// The caller names E and lets N be deduced, so TextOf<TouchFilterRange>(-1) captures a plain int.
// Taking a number instead of an enumerator is what lets a row reach values that have no name, such
// as 4 for TextReadMethod.
template <typename E, typename N>
std::function<std::wstring()> TextOf(N number)
{
    return [number] { return to_string(static_cast<E>(number)); };
}

// The words are what the settings file holds, so each one is pinned.
TEST(SysVarsText, EveryValueHasItsWordAndOthersAreUndefined)
{
    const struct {
        const char* name;
        std::function<std::wstring()> text;
        const wchar_t* expected;
    } cases[] = {
        {"TextReadMethod 0", TextOf<TextReadMethod>(0), L"normal"},
        {"TextReadMethod 1", TextOf<TextReadMethod>(1), L"read_continue"},
        {"TextReadMethod 2", TextOf<TextReadMethod>(2), L"read_skip"},
        {"TextReadMethod 3", TextOf<TextReadMethod>(3), L"normal_force"},
        {"TextReadMethod 4", TextOf<TextReadMethod>(4), L"undefined"},
        {"RollbackPointAutoAdd 0", TextOf<RollbackPointAutoAdd>(0), L"none"},
        {"RollbackPointAutoAdd 1", TextOf<RollbackPointAutoAdd>(1), L"on_line_end"},
        {"RollbackPointAutoAdd 2", TextOf<RollbackPointAutoAdd>(2), L"on_blank_line"},
        {"RollbackPointAutoAdd 3", TextOf<RollbackPointAutoAdd>(3), L"undefined"},
        {"SaveTextMethod 0", TextOf<SaveTextMethod>(0), L"remove_new_lines"},
        {"SaveTextMethod 1", TextOf<SaveTextMethod>(1), L"keep_new_lines"},
        {"SaveTextMethod 255", TextOf<SaveTextMethod>(255), L"undefined"},
        {"VoicePlayMethod 0", TextOf<VoicePlayMethod>(0), L"cut_after_text"},
        {"VoicePlayMethod 1", TextOf<VoicePlayMethod>(1), L"continue_after_text"},
        {"VoicePlayMethod 2", TextOf<VoicePlayMethod>(2), L"cut_on_new_voice"},
        {"VoicePlayMethod 3", TextOf<VoicePlayMethod>(3), L"undefined"},
        {"TouchFilterRange 0", TextOf<TouchFilterRange>(0), L"accept_all"},
        {"TouchFilterRange 1", TextOf<TouchFilterRange>(1), L"accept_topmost_only"},
        {"TouchFilterRange -1", TextOf<TouchFilterRange>(-1), L"undefined"},
        {"ImageQuality 0", TextOf<ImageQuality>(0), L"as_is"},
        {"ImageQuality 1", TextOf<ImageQuality>(1), L"smooth"},
        {"ImageQuality 2", TextOf<ImageQuality>(2), L"undefined"},
        {"TextAutoWaitMethod 0", TextOf<TextAutoWaitMethod>(0), L"disabled"},
        {"TextAutoWaitMethod 1", TextOf<TextAutoWaitMethod>(1), L"on_text_wait"},
        {"TextAutoWaitMethod 2", TextOf<TextAutoWaitMethod>(2), L"on_text_newline"},
        {"TextAutoWaitMethod 3", TextOf<TextAutoWaitMethod>(3), L"undefined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The total keeps growing over the rows, so the difference from this reading is what
        // belongs to the current one.
        const long before = FailedCheckCounts::Total();
        EXPECT_EQ(c.text(), c.expected);
        // An unknown value must raise exactly one failed check and a named value none:
        // TextReadMethod 4 expects a difference of 1, TextReadMethod 3 expects 0. The wstring
        // makes this compare characters rather than pointers.
        const long failedChecks = std::wstring(c.expected) == L"undefined" ? 1 : 0;
        EXPECT_EQ(FailedCheckCounts::Total() - before, failedChecks);
    }
}

}  // namespace
}  // namespace zav
