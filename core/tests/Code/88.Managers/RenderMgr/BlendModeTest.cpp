/*
 * Pins the blend presets to exact GL factors and checks which modes leave an opaque target opaque.
 * A preset is reached by position or by name and both must give the same mode; the opacity test
 * then builds on the lookup by name.
 */
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <string>
#include <utility>
#include <vector>

#include "Code/88.Managers/RenderMgr/BlendMode.h"

namespace zav {
namespace {

// The presets against GL's own enumeration values, in the table's order.
TEST(BlendModeTest, PresetsHoldGlValues)
{
    struct Case {
        std::wstring name;
        BlendMode mode;
    };
    const std::vector<Case> expected = {
        {L"BlendAlpha", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD}},
        {L"BlendAdd", {GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_FUNC_ADD}},
        {L"BlendMultiply", {GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD}},
        {L"BlendNone", {GL_ONE, GL_ZERO, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD}},
        {L"BlendScreen", {GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD}},
    };
    const auto presets = BlendPresets();
    // Stops the test on a size mismatch, as the loop indexes presets by the expected count.
    ASSERT_EQ(presets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(presets[i].name, expected[i].name);
        EXPECT_EQ(presets[i].mode, expected[i].mode) << i;
        EXPECT_EQ(FindBlendPreset(expected[i].name), expected[i].mode) << i;
    }
    // A default-constructed mode equals BlendAlpha, so code that sets nothing gets ordinary alpha
    // blending.
    EXPECT_EQ(BlendMode(), expected[0].mode);
    EXPECT_EQ(BlendMode::BlendNone(), expected[3].mode);
    // Names match exactly: other letter case or a trailing space finds nothing.
    EXPECT_FALSE(FindBlendPreset(L"blendalpha"));
    EXPECT_FALSE(FindBlendPreset(L"BlendScreen "));
}

// Over an opaque pixel, alpha blending and adding keep it opaque for any drawn alpha; multiplying,
// overwriting and the screen blend can leave it translucent.
TEST(BlendModeTest, WhichModesKeepAnOpaquePictureOpaque)
{
    // With drawn alpha 0.5 over 1, BlendAlpha gives 0.5 + 0.5 = 1 and BlendAdd 1.5, clamped to 1.
    // BlendMultiply and BlendNone give 0.5, BlendScreen 0.25 + 0.5 = 0.75, and subtracting falls
    // below 0.
    const std::vector<std::pair<BlendMode, bool>> cases = {
        {*FindBlendPreset(L"BlendAlpha"), true},
        {*FindBlendPreset(L"BlendAdd"), true},
        {*FindBlendPreset(L"BlendMultiply"), false},
        {*FindBlendPreset(L"BlendNone"), false},
        {*FindBlendPreset(L"BlendScreen"), false},
        {{GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD}, true},
        {{GL_SRC_ALPHA, GL_ONE, 0x800A /* GL_FUNC_SUBTRACT */, GL_ONE, GL_ONE, 0x800A}, false},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].first.KeepsOpaque(), cases[i].second) << i;
}

}  // namespace
}  // namespace zav
