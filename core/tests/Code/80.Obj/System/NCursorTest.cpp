// The mouse-cursor object: its image drawn on the pointer above the scene and the system pointer
// hidden meanwhile, its hiding while the mouse rests, tweens and warps of the system pointer, and
// its save form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <glm/vec4.hpp>
#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Platform/Image/Image2D.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/PointerHost.h"

namespace zav {
namespace {

using Testing::PointerHost;

constexpr glm::ivec4 kMagenta(255, 0, 255, 255);

// Valid only once a host has started: the entity pointer is dereferenced unchecked.
NCursor& Cursor() { return *CoreHelper::Entities().pMouseCursor; }

// Writes the 16 × 16 magenta image before the start, so that every test can name it in a command.
// Callers must assert the result, since the start can fail.
bool StartCursorGame(PointerHost& host, CoreMath::Vector2i size = {640, 360})
{
    host.WriteImage("cur.png", 16, 16, {255, 0, 255, 255});
    return host.StartSized("// lines come from the test\n", size);
}

// Counted from the top-left; frames keep their bottom row first.
glm::ivec4 FramePixel(const Image::Image2D& frame, int x, int y)
{
    // In a frame 360 high, y 50 from the top is row 360 - 1 - 50 = 309 from the bottom.
    const std::uint8_t* p = frame.pixel(x, frame.size().y - 1 - y);
    // A null pixel becomes -1 in each channel, a value no real pixel has, and IsMagenta turns it
    // down.
    return p ? glm::ivec4(p[0], p[1], p[2], p[3]) : glm::ivec4(-1);
}

bool IsMagenta(const glm::ivec4& p) { return p.r > 240 && p.g < 15 && p.b > 240; }

// Steps of 16 ms for that long without moving the pointer.
void Rest(PointerHost& host, double ms)
{
    // Rounds up to whole steps: 1900 ms become 119 steps or 1904 ms, and 200 ms become 13 steps or
    // 208 ms.
    for (double passed = 0; passed < ms; passed += 16.0)
        host.Step(16.0);
}

TEST(NCursor, ItsImageIsDrawnCentredOnThePointerWhateverTheCameraDoes)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    PointerHost host;
    ASSERT_TRUE(StartCursorGame(host));
    const Testing::HostRenderers renderers({640, 360});
    ASSERT_TRUE(renderers.valid());

    // The first run finds the image not yet loaded and only reports that it is loading; RunFetched
    // sees the command through to success.
    EXPECT_EQ(host.Run(L"mouseCursor cur.png"), CommandResult::async_resource_loading);
    ASSERT_EQ(host.RunFetched(L"mouseCursor cur.png"), CommandResult::success);
    host.MoveTo(100, 50);
    const auto expectCursorAt100x50 = [&] {
        const Image::Image2D frame = renderers.Frame();
        // Centred on (100, 50), the 16 × 16 image covers x 92 to 107 and y 42 to 57. The corner
        // points lie one pixel inside that square, and the four points of the next loop one pixel
        // outside, so a shift of two pixels fails.
        for (const auto& [x, y] : {std::pair{93, 43}, std::pair{106, 56}, std::pair{100, 50}})
            EXPECT_TRUE(IsMagenta(FramePixel(frame, x, y))) << x << ", " << y;
        for (const auto& [x, y] : {std::pair{91, 50}, std::pair{108, 50}, std::pair{100, 41}, std::pair{100, 58}})
            EXPECT_FALSE(IsMagenta(FramePixel(frame, x, y))) << x << ", " << y;
        ASSERT_FALSE(host.Shell().cursorVisible.empty());
        EXPECT_FALSE(host.Shell().cursorVisible.back()) << "the system pointer is hidden";
    };
    expectCursorAt100x50();
    // Moving the camera would carry a scene object to another place in the window; the cursor has
    // to stay on the same pixels.
    CoreHelper::Entities().pCamera->GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXY(200, 120);
    host.Step();
    expectCursorAt100x50();

    // Cleared here so that the error count below covers only the removal of the image.
    host.ClearLog();
    EXPECT_EQ(host.Run(L"mouseCursor none"), CommandResult::success);
    const Image::Image2D frame = renderers.Frame();
    EXPECT_FALSE(IsMagenta(FramePixel(frame, 100, 50)));
    EXPECT_TRUE(host.Shell().cursorVisible.back());
    EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
}

TEST(NCursor, ItHidesWithTheSystemPointerWhileTheMouseRests)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    PointerHost host;
    ASSERT_TRUE(StartCursorGame(host));
    const Testing::HostRenderers renderers({640, 360});
    ASSERT_TRUE(renderers.valid());

    // Without an image, and without hiding, the system pointer always shows.
    Rest(host, 3000);
    renderers.Render();
    EXPECT_TRUE(host.Shell().cursorVisible.back());

    ASSERT_EQ(host.RunFetched(L"mouseCursor cur.png"), CommandResult::success);
    ASSERT_EQ(host.Run(L"mouseCursorAutoHide 2000"), CommandResult::success);
    host.MoveTo(100, 50);
    Rest(host, 1900);
    EXPECT_TRUE(IsMagenta(FramePixel(renderers.Frame(), 100, 50)));
    // 1904 + 208 = 2112 ms of rest in all, past the 2000 set above, while the check before it
    // stood at 1904.
    Rest(host, 200);
    EXPECT_FALSE(IsMagenta(FramePixel(renderers.Frame(), 100, 50)));
    EXPECT_FALSE(host.Shell().cursorVisible.back());

    // One move brings both back and starts the count again.
    host.MoveTo(120, 60);
    EXPECT_TRUE(IsMagenta(FramePixel(renderers.Frame(), 120, 60)));
    EXPECT_FALSE(host.Shell().cursorVisible.back()) << "the image stands for the pointer";
    // Again 1904 ms, under the limit only because the move set the count back to zero.
    Rest(host, 1900);
    EXPECT_TRUE(Cursor().IsVisible());
}

TEST(NCursor, NeitherADepthNorATweenCountsAsRest)
{
    // Needs no GL context, as visibility is asked of the object and no frame is drawn.
    PointerHost host;
    ASSERT_TRUE(StartCursorGame(host));
    ASSERT_EQ(host.RunFetched(L"mouseCursor cur.png"), CommandResult::success);
    ASSERT_EQ(host.Run(L"mouseCursorAutoHide 2000"), CommandResult::success);

    // On layer 1 the cursor never rests: the pointer has depth 0.
    Cursor().GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetR(1);
    host.MoveTo(100, 50);
    Rest(host, 3000);
    EXPECT_TRUE(Cursor().IsVisible());
    Cursor().GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetR(0);

    host.MoveTo(100, 50);
    Rest(host, 1500);
    ASSERT_TRUE(Cursor().IsVisible());
    // The tween ends where the pointer then stands: the count neither ran during it nor restarted
    // for the pointer's move, so 500 ms more hide the cursor.
    ASSERT_EQ(host.Run(L"move vn_mousecursor 300 200 1000"), CommandResult::success) << host.Log();
    ASSERT_TRUE(Cursor().GetState().GetComponent<CTweenCtrl>().IsTweening());
    // Places the pointer at the tween's target while the tween is still under way, so that cursor
    // and pointer agree when it ends.
    CInputMgr::GetInstance().UpdateMouseZavPosition({300, 200});
    // The 1000 ms tween takes about 63 steps of 16 ms; the cap of 200 keeps the test from hanging
    // if it never ends.
    for (int i = 0; i < 200 && Cursor().GetState().GetComponent<CTweenCtrl>().IsTweening(); ++i) {
        host.Step(16.0);
        EXPECT_TRUE(Cursor().IsVisible());
    }
    // 1504 ms before the tween and 560 after it make 2064, just past 2000. Had the count
    // restarted, 560 ms would leave the cursor visible.
    Rest(host, 560);
    EXPECT_FALSE(Cursor().IsVisible());
}

TEST(NCursor, ItsPositionMovesTheSystemPointerThroughTheLetterboxInGameplayOnly)
{
    PointerHost host;
    ASSERT_TRUE(StartCursorGame(host, {1280, 720}));
    // The 1280 × 720 game fits this window at a scale of 1.5, as 1920 × 1080, which leaves bars of
    // 60 pixels above and below. The game's centre (640, 360) therefore lands at (960, 540 + 60) =
    // (960, 600).
    host.Shell().windowSize = {1920, 1200};
    Cursor().GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetCreateOriginXY(640, 360);
    Cursor().SyncMousePosition();
    ASSERT_FALSE(host.Shell().warps.empty());
    EXPECT_EQ(host.Shell().warps.back(), CoreMath::Vector2i(960, 600));

    host.Core().gameplaymode = false;
    // Outside gameplay the same call must add no warp, so the number of warps is compared, not the
    // last position, which would look the same either way.
    const size_t warps = host.Shell().warps.size();
    Cursor().SyncMousePosition();
    EXPECT_EQ(host.Shell().warps.size(), warps);
}

TEST(NCursor, ASavedCursorHasEmptyPropertiesAndComesBackWithItsImage)
{
    PointerHost host;
    ASSERT_TRUE(StartCursorGame(host));
    ASSERT_EQ(host.RunFetched(L"mouseCursor cur.png"), CommandResult::success);
    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(Cursor().SaveObjToData(obj));
    const pugi::xml_node properties = obj.child("obj_properties");
    ASSERT_TRUE(properties);
    // The node must exist yet hold nothing, so the image name checked below has to come from the
    // rest of the saved object.
    EXPECT_TRUE(!properties.first_attribute() && !properties.first_child());

    const std::shared_ptr<NCursor> loaded = NCursor::CreateFromData(obj);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetState().GetComponent<CSpriteAnimationCtrl>().getAnimationName(), L"cur.png");
    EXPECT_FALSE(loaded->IsInSaveScreenshot());
}

}  // namespace
}  // namespace zav
