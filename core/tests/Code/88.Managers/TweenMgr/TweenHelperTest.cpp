// The easing-method token of scripts and settings.
#include "Code/88.Managers/TweenMgr/TweenHelper.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(TweenHelperTest, AnAFollowedByANumberNamesTheMethodByItsLowByte)
{
    struct Case {
        const wchar_t* token;
        bool is_explicit;
        int method;
    };
    // Without system variables a token that names nothing gives Linear.
    for (const Case c : {Case{L"a3", true, 3}, Case{L"a12", true, 12}, Case{L"a300", true, 44},
                         Case{L"a+5", true, 5}, Case{L"a2.9", true, 2}, Case{L"a", false, 1},
                         Case{L"b3", false, 1}, Case{L"a3x", false, 1},
                         // Too large for any integer: no undefined conversion, just the default.
                         Case{L"a99999999999999999999999", false, 1}}) {
        SCOPED_TRACE(testing::Message() << std::string(c.token, c.token + std::wcslen(c.token)));
        const CTweenHelper::MethodToken got = CTweenHelper::getTweenMethodFromToken(c.token);
        EXPECT_EQ(got.is_explicit, c.is_explicit);
        EXPECT_EQ(static_cast<int>(got.method), c.method);
    }
}

}  // namespace
}  // namespace zav
