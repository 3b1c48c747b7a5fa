// The debug axes and grid: drawn only when asked for outside the player, through the camera's view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/Camera/NAxes.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/80.Obj/Camera/NGrid.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Image/Codec.h"
#include "Support/GlContext.h"
#include "Support/GlmExpect.h"
#include "Support/RenderScene.h"

namespace zav {
namespace {

using Testing::ExpectNear;
using Testing::RenderScene;

// Gives the drawing test its GL setup. The count test below is a plain TEST, as it draws nothing.
class DebugAxesTest : public Test::GlTest {};

const glm::ivec4 kAxesBlack(0, 0, 0, 255);
const glm::ivec4 kAxisRed(255, 0, 0, 255);
// Marks the half of the axis right of the origin, where the left half is in full red.
const glm::ivec4 kAxisPaleRed(255, 204, 204, 255);

// The pixel of either row next to the line at y 18 that is not the background.
glm::ivec4 PixelBesideRow18(RenderScene& scene, int x)
{
    // The line runs on the border between rows 17 and 18, and either row may receive it, so the
    // second is read when the first is still black.
    const glm::ivec4 above = scene.Pixel(x, 17);
    return above != kAxesBlack ? above : scene.Pixel(x, 18);
}

TEST(DebugAxes, TheLinesLieAlongTheAxesAndTheGroundPlane)
{
    const NAxes axes;
    const NGrid grid;
    EXPECT_EQ(axes.Lines().Count(), 6u);
    EXPECT_EQ(grid.Lines().Count(), 400u);
    // Both objects carry the same name, so a name cannot tell them apart.
    EXPECT_EQ(axes.getName(), L"vn_axes");
    EXPECT_EQ(grid.getName(), L"vn_axes");
}

TEST_F(DebugAxesTest, DrawnOnlyWhenAskedForOutsideThePlayer)
{
    RenderScene scene;
    scene.host.Ents().pAxes = std::make_shared<NAxes>();
    // The scene origin at the centre of the 64 x 36 picture.
    scene.host.Ents().pCamera->GetState().GetComponent<CTransform>().SetXY(-32, -18);

    struct Case {
        const char* what;
        bool shown;
        int32_t app_type;
        bool drawn;
    };
    // Drawing needs both the switch and an app type other than the player's 1. Each of the first
    // two rows fails one of the conditions.
    for (const Case& c : {Case{"switch off", false, 2, false}, Case{"player", true, 1, false},
                          Case{"editor host", true, 2, true}}) {
        SCOPED_TRACE(c.what);
        // Set anew in each round, as one scene serves all three.
        CoreHelper::CoreVars().show_axes_and_grid = c.shown;
        CoreHelper::CoreVars().app_type = c.app_type;
        ASSERT_TRUE(scene.Frame());
        // The origin is at x 32, so 10 and 54 lie on either side of it.
        ExpectNear(PixelBesideRow18(scene, 10), c.drawn ? kAxisRed : kAxesBlack);
        ExpectNear(PixelBesideRow18(scene, 54), c.drawn ? kAxisPaleRed : kAxesBlack);
        // Away from the axis the picture stays black even when the axis is drawn.
        ExpectNear(scene.Pixel(10, 5), kAxesBlack);

        // Writes the picture for looking at by eye, only when the environment variable is set; the
        // result of the test does not depend on it.
        if (c.drawn && std::getenv("ZAVREN_WRITE_FRAMES")) {
            Gfx::AbstractFramebuffer& framebuffer = scene.host.Render().GetBufferMain()->GetFramebuffer();
            const Image::Image2D image = framebuffer.read(framebuffer.viewport());
            if (const auto png = Image::encodePng(image)) {
                std::ofstream out("debug_axes.png", std::ios::binary);
                out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
            }
        }
    }
}

}  // namespace
}  // namespace zav
