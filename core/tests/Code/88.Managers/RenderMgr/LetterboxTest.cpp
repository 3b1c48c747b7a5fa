// Where the render picture sits in the window.
#include "Code/88.Managers/RenderMgr/Letterbox.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

// Checks the arithmetic that fits a render picture into a window: the scale is the smaller of the
// two side ratios, and the space left over is halved into an offset. The tables go straight to
// CalcLetterbox, so no GL context is needed.
TEST(LetterboxTest, TheScaleAndTheBarsFollowTheNarrowerSide)
{
    struct Case {
        CoreMath::Vector2i window;
        CoreMath::Vector2i render;
        float scale;
        int32_t offset_x;
        int32_t offset_y;
        bool bars_left_right;
        // Any of the window left uncovered, however thin.
        bool bars;
    };
    // 1000 x 1000 against 1280 x 720: the ratios are 0.78125 and about 1.39, the picture is 562.5
    // high, and half of the remaining 437.5 is cut to 218. In the last row the one spare column
    // halves to offset 0 yet still counts as a bar.
    const Case cases[] = {
        {{1000, 1000}, {1280, 720}, 0.78125f, 0, 218, false, true},
        {{1920, 1200}, {1280, 720}, 1.5f, 0, 60, false, true},
        {{1920, 1080}, {1280, 720}, 1.5f, 0, 0, false, false},
        {{1280, 720}, {1280, 720}, 1.0f, 0, 0, false, false},
        {{2000, 720}, {1280, 720}, 1.0f, 360, 0, true, true},
        {{1001, 500}, {100, 100}, 5.0f, 250, 0, true, true},
        {{1281, 720}, {1280, 720}, 1.0f, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x() << "x" << c.window.y());
        const std::optional<Letterbox> box = CalcLetterbox(c.window, c.render);
        ASSERT_TRUE(box);
        EXPECT_FLOAT_EQ(box->scale, c.scale);
        EXPECT_EQ(box->offset_x, c.offset_x);
        EXPECT_EQ(box->offset_y, c.offset_y);
        EXPECT_EQ(box->bars_left_right, c.bars_left_right);
        EXPECT_EQ(box->HasBars(c.window, c.render), c.bars);
    }
}

TEST(LetterboxTest, ASizeWithoutAreaHasNoPicture)
{
    // The result is an empty optional, so a caller has to test it before reading the scale.
    for (const auto& [window, render] : {std::pair<CoreMath::Vector2i, CoreMath::Vector2i>{{0, 0}, {1280, 720}},
                                         {{1920, -1}, {1280, 720}},
                                         {{1920, 1080}, {0, 720}},
                                         {{1920, 1080}, {1280, 0}}})
        EXPECT_FALSE(CalcLetterbox(window, render)) << window.x() << " " << render.y();
}

}  // namespace
}  // namespace zav
