#include "Code/88.Managers/TweenMgr/TweenMethod.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "Code/90.Utility/Check.h"

namespace zav {
namespace {

// The stored byte is printed as a signed number, named or not.
TEST(TweenMethodText, LetterAThenTheSignedByte)
{
    const struct {
        uint8_t byte;
        const wchar_t* expected;
    } cases[] = {
        {3, L"a3"}, {12, L"a12"}, {255, L"a-1"}, {128, L"a-128"}, {127, L"a127"}, {0, L"a0"}, {20, L"a20"},
    };
    const long before = FailedCheckCounts::Total();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(to_string(static_cast<TweenMethod>(c.byte)), c.expected);
    }
    EXPECT_EQ(FailedCheckCounts::Total(), before);
}

}  // namespace
}  // namespace zav
