// The mask commands through script lines: mask (with its overlay, camera word and hidden variant),
// applyMask and its inverse form, and autoApplyMask, with masked pixels read back from a GL context.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Effects/Mask/NMask.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Renderable.h"
#include "EffectsHost.h"

namespace zav {
namespace {

using Testing::EffectsHost;
using Testing::EntitiesHost;
using Testing::ExpectRgba;

// Takes the base host type, so the test without a GL context and the drawing test share one set of
// pictures. Both call it before the host starts.
void WriteMaskGame(EntitiesHost& host)
{
    host.WriteImage("red.png", 64, 64, {255, 0, 0, 255});
    host.WriteImage("frame.png", 32, 32, {0, 0, 255, 255});
    // Opaque in a 16 x 16 square in the middle, transparent around it.
    host.WriteFile("Data/Images/hole.png", Testing::PngBytes(32, 32, [](int x, int y) {
        // The bounds are half open: columns and rows 8 to 23 are inside, which makes 16 pixels a
        // side. The colour is white everywhere, so only the alpha can do the cutting.
        const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
        return Testing::Rgba{255, 255, 255, static_cast<std::uint8_t>(inside ? 255 : 0)};
    }));
}

// Looks the name up again on each call, so it gives the mask that holds the name now. The local
// shared pointer ends with the call, so the reference is good only while something else owns the
// mask.
NMask& MaskObj(const wchar_t* name)
{
    auto mask = std::dynamic_pointer_cast<NMask>(EntitiesHost::Obj(name));
    EXPECT_TRUE(mask);
    return *mask;
}

// Runs first in the program: its host has no GL context.
TEST(MaskCommands, TheLinesReadTheirTokens)
{
    EntitiesHost host;
    WriteMaskGame(host);
    ASSERT_TRUE(host.StartEmpty());

    // The word after the fifth argument may be an overlay or a camera word. Here it is read as a
    // camera word, so the overlay name must stay empty.
    ASSERT_EQ(host.RunFetched(L"mask m hole.png 32 32 0 on_camera"), CommandResult::success);
    EXPECT_TRUE(MaskObj(L"m").GetOverlayName().empty());
    EXPECT_EQ(EntitiesHost::Camera(*EntitiesHost::Obj(L"m")), CameraRelationship::on_camera);
    EXPECT_FLOAT_EQ(EntitiesHost::Alpha(*EntitiesHost::Obj(L"m")), 255.0f);

    // The name m is reused: the on_camera of the earlier mask must not carry over, and the hidden
    // variant starts at alpha 0.
    ASSERT_EQ(host.RunFetched(L"mask0 m hole.png 32 32 0 frame.png"), CommandResult::success);
    EXPECT_EQ(MaskObj(L"m").GetOverlayName(), L"frame.png");
    EXPECT_EQ(EntitiesHost::Camera(*EntitiesHost::Obj(L"m")), CameraRelationship::view_2d);
    EXPECT_FLOAT_EQ(EntitiesHost::Alpha(*EntitiesHost::Obj(L"m")), 0.0f);

    ASSERT_EQ(host.RunFetched(L"mask m hole.png 32 32 0 frame.png lock_y"), CommandResult::success);
    EXPECT_EQ(EntitiesHost::Camera(*EntitiesHost::Obj(L"m")), CameraRelationship::lock_y);

    host.ClearLog();
    // No x.png was written, so loading it fails. The mask made by the line before must survive
    // with its own overlay.
    EXPECT_EQ(host.RunFetched(L"mask m hole.png 32 32 0 x.png"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) failed to load: '/images/x.png'"), 1) << host.Log();
    EXPECT_EQ(MaskObj(L"m").GetOverlayName(), L"frame.png") << "the old mask stays";
    // Unlike x.png this picture exists, but it is 64 x 64 while the mask picture is 32 x 32.
    EXPECT_EQ(host.RunFetched(L"mask m hole.png 32 32 0 red.png"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.Run(L"mask m hole.png left 32 0"), CommandResult::error_invalid_input);

    ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);
    // The name s already belongs to a sprite. Using it for a mask, or as the mask of applyMask,
    // fails quietly, while an unknown mask name is logged as an error.
    EXPECT_EQ(host.RunFetched(L"mask s hole.png 32 32 0"), CommandResult::failure_no_error);
    EXPECT_EQ(host.Run(L"applyMask s s"), CommandResult::failure_no_error);
    host.ClearLog();
    EXPECT_EQ(host.Run(L"applyMask s nomask"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) mask does not exist. name: 'nomask'"), 1) << host.Log();
    // The comma joins s and m into one object list, which leaves no mask name on the line.
    EXPECT_EQ(host.Run(L"applyMask s, m"), CommandResult::error_invalid_input);

    ASSERT_EQ(host.Run(L"applyMask2 s m"), CommandResult::success);
    // The binding refers to its mask by name, and apply_type 1 is the inverse form.
    const CMask& binding = EntitiesHost::Obj(L"s")->GetAbstractState().GetComponent<CMask>();
    EXPECT_EQ(binding.mask_name, L"m");
    EXPECT_EQ(binding.apply_type, 1);

    // Every object added while it is on is bound.
    EXPECT_EQ(host.Run(L"autoApplyMask true"), CommandResult::error_invalid_input);
    EXPECT_EQ(host.Run(L"autoApplyMask yes m"), CommandResult::error_invalid_input);
    ASSERT_EQ(host.Run(L"autoApplyMask true m"), CommandResult::success);
    // No applyMask line names t; its binding can come only from the automatic setting.
    ASSERT_EQ(host.RunFetched(L"cg t red.png 0 0 0"), CommandResult::success);
    EXPECT_EQ(EntitiesHost::Obj(L"t")->GetAbstractState().GetComponent<CMask>().mask_name, L"m");
    ASSERT_EQ(host.Run(L"autoApplyMask false"), CommandResult::success);
    EXPECT_FALSE(host.Sys().autoApplyMask.getCurVal().use);
    EXPECT_TRUE(host.Sys().autoApplyMask.getCurVal().mask_name.empty());
}

// Samples the same three points under the normal and the inverse form, then checks a hidden mask
// and an overlay.
TEST(MaskCommands, AMaskCutsItsTargetsNormallyOrInverted)
{
    EffectsHost host;
    WriteMaskGame(host);
    ASSERT_TRUE(host.StartDrawing());
    // Taken before any object exists, so this is the bare background that later cut pixels are
    // compared with.
    host.Draw();
    const glm::ivec4 background = host.Pixel(300, 300);
    const glm::ivec4 red{255, 0, 0, 255};

    // The mask covers 16 to 48, its opaque square 24 to 40.
    ASSERT_EQ(host.RunFetched(L"mask m hole.png 16 16 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg t red.png 100 0 0"), CommandResult::success);
    host.Draw();
    // Nothing of its own.
    ExpectRgba(host.Pixel(32, 32), red);

    ASSERT_EQ(host.Run(L"applyMask s m"), CommandResult::success);
    host.Step();
    host.Draw();
    host.SaveFrame("masked_normal", 0, 0, 64, 64);
    // The three points are the opaque square, the transparent border of the mask picture, and a
    // place outside the mask picture. Outside counts as transparent, so the inverse form below
    // must flip all three.
    ExpectRgba(host.Pixel(32, 32), red);
    ExpectRgba(host.Pixel(20, 32), background);
    ExpectRgba(host.Pixel(4, 4), background);

    ASSERT_EQ(host.Run(L"applyMask2 s m"), CommandResult::success);
    host.Step();
    host.Draw();
    host.SaveFrame("masked_inverse", 0, 0, 64, 64);
    ExpectRgba(host.Pixel(32, 32), background);
    ExpectRgba(host.Pixel(20, 32), red);
    ExpectRgba(host.Pixel(4, 4), red);

    // A hidden mask hides its multiply targets until its alpha rises.
    ASSERT_EQ(host.RunFetched(L"mask0 h hole.png 116 16 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"applyMask t h"), CommandResult::success);
    host.Step();
    host.Draw();
    ExpectRgba(host.Pixel(132, 32), background);
    ASSERT_EQ(host.Run(L"alpha h 255"), CommandResult::success);
    host.Step();
    host.Draw();
    ExpectRgba(host.Pixel(132, 32), red);

    // An overlay is drawn at the mask's place.
    ASSERT_EQ(host.RunFetched(L"mask o hole.png 200 0 0 frame.png"), CommandResult::success);
    host.Step();
    host.Draw();
    // The mask starts at 200, 0, so this is the middle of its opaque square (208 + 8, 8 + 8), and
    // the blue can come only from frame.png.
    ExpectRgba(host.Pixel(216, 16), {0, 0, 255, 255});
}

}  // namespace
}  // namespace zav
