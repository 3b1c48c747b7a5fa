// What the blend mode a command stores does to the picture: two images drawn by script lines on a
// GL context and read back from the composed frame. Its file name sorts after the first script-host
// tests on purpose: a process whose first engine work is a GL context now and then crashes the
// leak checker's tracer at exit (a stale thread-local block of the GL driver).
#include <gtest/gtest.h>

#include <cstdint>

#include <glm/vec4.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Platform/Image/Image2D.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "TweenLookHost.h"

namespace zav {
namespace {

using Testing::TweenLookHost;

void ColourDrawExpectRgb(const glm::ivec4& actual, int r, int g, int b)
{
    EXPECT_NEAR(actual.r, r, 4) << "of (" << actual.r << ", " << actual.g << ", " << actual.b << ")";
    EXPECT_NEAR(actual.g, g, 4) << "of (" << actual.r << ", " << actual.g << ", " << actual.b << ")";
    EXPECT_NEAR(actual.b, b, 4) << "of (" << actual.r << ", " << actual.g << ", " << actual.b << ")";
}

TEST(TweenDraw, AnAddedPictureSumsWithThePictureBehindIt)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    TweenLookHost host;
    host.WriteImage("blue.png", 100, 50, {0, 0, 128, 255});
    host.WriteImage("red.png", 100, 50, {128, 0, 0, 255});
    ASSERT_TRUE(host.StartEmpty());

    const Testing::HostRenderers renderers(CoreHelper::CoreVars().viewport_size);
    ASSERT_TRUE(renderers.valid());

    ASSERT_EQ(host.RunFetched(L"cg back blue.png 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg front red.png 50 0 1"), CommandResult::success);
    ASSERT_EQ(host.Run(L"blendMode front BlendAdd"), CommandResult::success);
    host.Steps(2);
    const Image::Image2D frame = renderers.Frame();
    const auto pixel = [&frame](int x, int y) {
        const std::uint8_t* p = frame.pixel(x, frame.size().y - 1 - y);
        return p ? glm::ivec4(p[0], p[1], p[2], p[3]) : glm::ivec4(-1);
    };
    // Where they overlap the two colours add up; either side shows one alone.
    ColourDrawExpectRgb(pixel(75, 25), 128, 0, 128);
    ColourDrawExpectRgb(pixel(25, 25), 0, 0, 128);
    ColourDrawExpectRgb(pixel(125, 25), 128, 0, 0);
}

}  // namespace
}  // namespace zav
