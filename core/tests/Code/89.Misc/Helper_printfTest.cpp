// Numbered file names from a script's printf-style format: what one integer conversion gives, and
// which formats are refused instead of read past their one number or padded without limit.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_printf.h"

namespace zav {
namespace {

TEST(HelperPrintf, OneIntegerConversionWithSmallWidthAndPrecision)
{
    struct Case {
        const wchar_t* format;
        int32_t value;
        const wchar_t* expected;  // null: refused
    };
    const Case cases[] = {
        {L"v%03d.ogg", 21, L"v021.ogg"},
        {L"v%d.ogg", -7, L"v-7.ogg"},
        {L"%i", 5, L"5"},
        {L"%+d|", 5, L"+5|"},
        {L"%-4d|", 5, L"5   |"},
        {L"% d", 5, L" 5"},
        {L"%.3d", 5, L"005"},
        {L"%x-%%", 255, L"ff-%"},
        {L"%#X", 255, L"0XFF"},
        {L"%o", 8, L"10"},
        {L"%u", -1, L"4294967295"},
        {L"%032d", 1, L"00000000000000000000000000000001"},
        {L"ä_%02d_語.wav", 3, L"ä_03_語.wav"},
        {L"%%%d%%", 9, L"%9%"},
        // Refused: a text conversion, a write-back, two numbers, a width from the arguments, none
        // at all, a length modifier, a width or precision past 32, a format cut short.
        {L"%s", 1, nullptr},
        {L"%n", 1, nullptr},
        {L"%d%d", 1, nullptr},
        {L"%*d", 1, nullptr},
        {L"v.ogg", 1, nullptr},
        {L"%%", 1, nullptr},
        {L"%ld", 1, nullptr},
        {L"%f", 1, nullptr},
        {L"%999999999d", 1, nullptr},
        {L"%033d", 1, nullptr},
        {L"%.33d", 1, nullptr},
        {L"v%", 1, nullptr},
        {L"v%05", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.format));
        const std::optional<std::wstring> got = NHelper::formatNumbered(c.format, c.value);
        if (c.expected) {
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, c.expected);
        } else {
            EXPECT_FALSE(got);
        }
    }
}

}  // namespace
}  // namespace zav
