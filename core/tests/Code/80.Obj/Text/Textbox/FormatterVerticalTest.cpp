// The vertical-text tables: orientation by code point, the upright set and the presentation forms.
#include "Code/80.Obj/Text/Textbox/Format/FormatterVertical.h"

#include <gtest/gtest.h>

namespace zav::Formatter {
namespace {

TEST(FormatterVerticalTest, OrientationRotationAndForms)
{
    using O = VerticalOrientation;
    const std::pair<wchar_t, O> orientations[] = {
        {L'A', O::R},       {L'\u00A7', O::U},  {L'\u00D7', O::U},  {L'\u3001', O::Tu}, {L'\u3002', O::Tu},
        {L'\u3008', O::Tr}, {L'\u3011', O::Tr}, {L'\u30FC', O::Tr}, {L'\u3041', O::Tu}, {L'\uAC00', O::U},
        {L'\u4E00', O::U},  {L'\u2192', O::R},  {L'\U00020000', O::U},
    };
    for (const auto& [ch, orientation] : orientations)
        EXPECT_EQ(getVerticalOrientation(ch), orientation) << std::hex << static_cast<uint32_t>(ch);

    // Letters, digits and the space stay upright although their orientation is R.
    for (const wchar_t ch : {L'a', L'Z', L'7', L' '})
        EXPECT_FALSE(isRotatedInVerticalText(ch));
    EXPECT_TRUE(isRotatedInVerticalText(L'\u2192'));
    EXPECT_TRUE(isRotatedInVerticalText(L'\u30FC'));
    EXPECT_FALSE(isRotatedInVerticalText(L'\u3001'));

    EXPECT_EQ(toVerticalForm(L'\u300C'), L'\uFE41');
    EXPECT_EQ(fromVerticalForm(L'\uFE41'), L'\u300C');
    EXPECT_EQ(toVerticalForm(L']'), L'\uFE48');
    EXPECT_EQ(toVerticalForm(L'x'), L'x');
    EXPECT_EQ(fromVerticalForm(L'x'), L'x');
}

}  // namespace
}  // namespace zav::Formatter
