// The flat-coloured unit square.
#include "Code/81.Components/Buffers/SquareColouredImpl.h"

#include <gtest/gtest.h>

#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/Renderer.h"
#include "Support/GlContext.h"
#include "Support/RenderHost.h"

namespace zav {
namespace {

using Testing::RenderHost;

class SquareColouredImplTest : public Test::GlTest {};

TEST_F(SquareColouredImplTest, FillsExactlyTheScaledRectangleWithTheUnblendedColour)
{
    RenderHost host({64, 64});
    RenderBuffer& target = *host.Render().GetBufferMain();
    target.BindAndClear(CoreMath::Colour(0, 0, 255, 255));
    host.Render().ApplyBlendMode(BlendMode::BlendNone());
    host.Render().ApplyDepthMode(0);

    CSquareColouredImpl square;
    EXPECT_EQ(square.GetProgramId(), 0u);
    square.Render(target.GetPixelProjection() * CoreMath::Matrix4::scaling({40.0f, 20.0f, 1.0f}),
                  CoreMath::Colour(255, 0, 0, 128));
    const uint32_t program = square.GetProgramId();
    EXPECT_NE(program, 0u);

    struct Case {
        int x;
        int y;
        bool filled;
    };
    for (const Case c : {Case{0, 0, true}, Case{39, 19, true}, Case{20, 10, true}, Case{40, 10, false},
                         Case{20, 20, false}, Case{63, 63, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const glm::ivec4 pixel = RenderHost::TargetPixel(target, c.x, c.y);
        const glm::ivec4 expected = c.filled ? glm::ivec4(255, 0, 0, 128) : glm::ivec4(0, 0, 255, 255);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], expected[i], 1) << "channel " << i;
    }

    // The second draw uses the same program.
    square.Render(glm::mat4(1.0f), CoreMath::Colour(0, 255, 0, 255));
    EXPECT_EQ(square.GetProgramId(), program);
    // Clip space (0, 0) to (1, 1): the top-right quarter.
    EXPECT_EQ(RenderHost::TargetPixel(target, 63, 0), glm::ivec4(0, 255, 0, 255));
    host.Render().ApplyBlendMode(BlendMode::BlendAlpha());
}

}  // namespace
}  // namespace zav
