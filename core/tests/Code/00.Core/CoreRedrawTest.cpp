// Frames at rest: the player's frame (an update step of the frame's time, then the draw) on a small
// scene of a picture, a character and a text box, counting the frames presented. A scene at rest
// presents none; each kind of change is drawn in the frame that follows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Colour.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Image/Codec.h"
#include "Platform/Image/Image2D.h"
#include "Platform/Image/PixelStorage.h"
#include "Support/FontGame.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

// A little over the render period of 60 per second: every frame is due.
constexpr double kFrameMs = 17.0;
constexpr int kFramesPerSecond = 60;

// A grey picture with a lighter square, as PNG bytes.
std::string PicturePng()
{
    constexpr int kSide = 32;
    std::vector<std::uint8_t> pixels(kSide * kSide * 4, 0);
    for (int i = 0; i < kSide * kSide; ++i) {
        const bool inner = (i % kSide) > 8 && (i % kSide) < 24 && (i / kSide) > 8 && (i / kSide) < 24;
        const std::uint8_t grey = inner ? 200 : 90;
        pixels[static_cast<size_t>(i) * 4 + 0] = grey;
        pixels[static_cast<size_t>(i) * 4 + 1] = grey;
        pixels[static_cast<size_t>(i) * 4 + 2] = grey;
        pixels[static_cast<size_t>(i) * 4 + 3] = 255;
    }
    const Image::Image2D image(Image::packedStorage(Image::PixelFormat::RGBA8, kSide), Image::PixelFormat::RGBA8,
                               {kSide, kSide}, std::move(pixels));
    const std::optional<std::vector<std::uint8_t>> png = Image::encodePng(image.view());
    return png ? std::string(png->begin(), png->end()) : std::string();
}

class CoreRedrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.valid()) << gl.error();
        host.emplace();
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        host->WriteFile("Data/Images/room.png", PicturePng());
        ASSERT_TRUE(host->Start("bg back room.png\n"
                                "cg hero room.png 100 40 10\n"
                                "textbox msg 10 120 81 300 50 DejaVuSans.ttf 16\n"
                                "useTextbox msg\n"
                                "keyDown a \"alpha hero 200\"\n"));
        // The headless host leaves fonts to the text commands; the engine game ends it.
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        renderers.emplace(CoreMath::Vector2i{320, 180});
        ASSERT_TRUE(renderers->valid());
        host->Core().vsync = false;
        ASSERT_TRUE(host->StepUntil([] { return CObjHelper::getObjWithName(L"msg") != nullptr; })) << host->Log();
        box = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
        ASSERT_TRUE(box);
        ASSERT_TRUE(CObjHelper::getObjWithName(L"hero"));
    }

    // One frame of the player's loop; true when it presented a picture.
    bool Frame()
    {
        const int before = host->Shell().swaps;
        host->Step(kFrameMs);
        host->engine.Core().Draw(false);
        return host->Shell().swaps > before;
    }
    int PresentedIn(int frames)
    {
        int presented = 0;
        for (int i = 0; i < frames; ++i)
            presented += Frame() ? 1 : 0;
        return presented;
    }
    // Frames until one presents nothing; false when the scene never comes to rest.
    bool Settle()
    {
        for (int i = 0; i < 20 * kFramesPerSecond; ++i) {
            if (!Frame())
                return true;
        }
        return false;
    }
    void Run(const std::wstring& line) { EXPECT_EQ(host->RunFetched(line), CommandResult::success) << host->Log(); }

    zav::Test::GlContext gl;
    std::optional<Testing::ScriptHost> host;
    std::optional<Testing::HostRenderers> renderers;
    std::shared_ptr<NTextbox> box;
};

TEST_F(CoreRedrawTest, ASceneAtRestPresentsNothingAndEachChangeIsDrawnInTheFrameItShows)
{
    const std::shared_ptr<NObj> hero = CObjHelper::getObjWithName(L"hero");
    const auto heroAlpha = [hero] { return hero->GetAbstractState().GetComponent<CColour>().GetRawVal().a; };
    float alphaBefore = 0.0f;
    struct Case {
        const char* name;
        std::function<void()> change;
        // Whether the scene shows the change now; none: at once.
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {"a tween starts", [this] { Run(L"alpha hero 60 300"); }, nullptr},
        {"a text line", [this] { Run(L"\"Hello"); }, nullptr},
        // The bound line runs in a later step than the press.
        {"a key press that changes the scene",
         [&] {
             alphaBefore = heroAlpha();
             CInputMgr::GetInstance().UpdateZavKeyState(L"a", TriggerKeyState::down);
         },
         [&] { return heroAlpha() != alphaBefore; }},
        {"a screen space starts", [this] { Run(L"screenSpaceStart menu"); }, nullptr},
        {"the window is resized",
         [] {
             CRenderMgr::GetInstance().GetWindowFramebuffer().setViewport(
                 CoreMath::Range2Di::fromSize({0, 0}, {200, 100}));
         },
         nullptr},
        {"the window is exposed", [] { CRenderMgr::GetInstance().RedrawNextFrame(); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(PresentedIn(kFramesPerSecond), 0);
        c.change();
        bool presented = Frame();
        for (int i = 0; i < 10 && c.shown && !c.shown(); ++i)
            presented = Frame();
        ASSERT_TRUE(!c.shown || c.shown());
        EXPECT_TRUE(presented);
        CInputMgr::GetInstance().UpdateZavKeyState(L"a", TriggerKeyState::up);
    }
    EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
}

TEST_F(CoreRedrawTest, EveryFrameOfAFlowingLineIsDrawn)
{
    ASSERT_TRUE(Settle());
    Run(L"\"A line long enough to flow over many frames");
    int flowing = 0;
    for (int i = 0; i < 20 * kFramesPerSecond && box->getTextCurrentlyFlowing(); ++i) {
        ++flowing;
        ASSERT_TRUE(Frame()) << "flow frame " << i;
    }
    EXPECT_GT(flowing, 3);
    EXPECT_FALSE(box->getTextCurrentlyFlowing());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(PresentedIn(kFramesPerSecond), 0);
}

}  // namespace
}  // namespace zav
