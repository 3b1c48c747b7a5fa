// The text style and layout commands as the reader sees them: a text box drawn on the GL test
// context and read back after restyling its shown text (weight, face, colour, gradient, shadow)
// and realigning it. With ZAVREN_TEST_FRAMES set to a folder, each frame is also written there as
// a PNG.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <glm/vec4.hpp>

#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Platform/Image/Image2D.h"
#include "Support/FontGame.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

constexpr int kPxW = 640;
constexpr int kPxH = 360;

glm::ivec4 PxAt(const Image::Image2D& frame, int x, int y)
{
    const std::uint8_t* p = frame.pixel(x, kPxH - 1 - y);
    return p ? glm::ivec4(p[0], p[1], p[2], p[3]) : glm::ivec4(-1);
}

// Pixels of the rectangle (top-left origin) that the test accepts.
int PxCount(const Image::Image2D& frame, int x0, int y0, int w, int h, const std::function<bool(glm::ivec4)>& wanted)
{
    int count = 0;
    for (int y = y0; y != y0 + h; ++y)
        for (int x = x0; x != x0 + w; ++x)
            count += wanted(PxAt(frame, x, y)) ? 1 : 0;
    return count;
}

void PxSaveFrame(const Image::Image2D& frame, const std::string& name)
{
    const char* folder = std::getenv("ZAVREN_TEST_FRAMES");
    if (!folder)
        return;
    const std::string png = Testing::PngBytes(kPxW, kPxH, [&frame](int x, int y) {
        const glm::ivec4 p = PxAt(frame, x, y);
        return Testing::Rgba{static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g),
                             static_cast<std::uint8_t>(p.b), 255};
    });
    std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary) << png;
}

const auto kPxWhite = [](glm::ivec4 p) { return p.r > 200 && p.g > 200 && p.b > 200; };
const auto kPxRed = [](glm::ivec4 p) { return p.r > 200 && p.g < 60 && p.b < 60; };
const auto kPxBlue = [](glm::ivec4 p) { return p.b > 150 && p.r < 60 && p.g < 100; };
const auto kPxGreen = [](glm::ivec4 p) { return p.g > 150 && p.r < 60 && p.b < 100; };
const auto kPxYellow = [](glm::ivec4 p) { return p.r > 200 && p.g > 200 && p.b < 60; };
const auto kPxLit = [](glm::ivec4 p) { return p.r > 60 || p.g > 60 || p.b > 60; };

TEST(TextLookPixels, RestyledAndRealignedTextShowsInTheNextFrame)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    Testing::ScriptHost host;
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
    // The monospaced face of the same family, from the same folder.
    const std::string sans = ZAVREN_TEST_FONT;
    std::ifstream monoFile(sans.substr(0, sans.rfind('/') + 1) + "DejaVuSansMono.ttf", std::ios::binary);
    host.WriteFile("Data/Fonts/DejaVuSansMono.ttf",
                   std::string(std::istreambuf_iterator<char>(monoFile), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(host.Start("SystemLog \"start\"\n"));
    if (!CFontMgr::Exists())
        CFontMgr::Create();
    const Testing::HostRenderers renderers({kPxW, kPxH});
    ASSERT_TRUE(renderers.valid());
    host.Step();

    ASSERT_EQ(host.RunFetched(L"textbox msg 20 20 81 600 320 DejaVuSans.ttf 64"), CommandResult::success)
        << host.Log();
    ASSERT_EQ(host.Run(L"useTextbox msg"), CommandResult::success);
    ASSERT_EQ(host.Run(L"textSpeed 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"\"HHHH"), CommandResult::success) << host.Log();
    const auto msg = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
    ASSERT_TRUE(msg);
    const auto frame = [&host, &renderers](const std::string& name) {
        host.Step(10.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        Image::Image2D shot = renderers.Frame();
        PxSaveFrame(shot, name);
        return shot;
    };

    // Speed 0: the whole text in the first frame, white.
    const Image::Image2D white = frame("1_white");
    EXPECT_EQ(msg->getDisplayedText(), L"HHHH");
    // The glyphs lie at the box's top left: four H of 64 px, about 190 px wide.
    EXPECT_GT(PxCount(white, 20, 20, 240, 90, kPxWhite), 500);
    EXPECT_EQ(PxCount(white, 300, 20, 320, 320, kPxLit), 0);

    // Bold strokes are thicker: more glyph pixels in the same place.
    const int plain = PxCount(white, 20, 20, 240, 90, kPxWhite);
    EXPECT_EQ(host.Run(L"textBold msg true"), CommandResult::success);
    const Image::Image2D bold = frame("1b_bold");
    EXPECT_GT(PxCount(bold, 20, 20, 240, 90, kPxWhite), plain + plain / 10);
    EXPECT_EQ(host.Run(L"textBold msg false"), CommandResult::success);

    // The monospaced H is narrower: the four end well before the proportional four do.
    EXPECT_GT(PxCount(white, 190, 20, 60, 90, kPxLit), 100);
    ASSERT_EQ(host.RunFetched(L"textFont msg DejaVuSansMono.ttf"), CommandResult::success) << host.Log();
    const Image::Image2D mono = frame("1c_mono");
    EXPECT_GT(PxCount(mono, 20, 20, 160, 90, kPxWhite), 500);
    EXPECT_EQ(PxCount(mono, 190, 20, 60, 90, kPxLit), 0);
    ASSERT_EQ(host.RunFetched(L"textFont msg DejaVuSans.ttf"), CommandResult::success) << host.Log();

    EXPECT_EQ(host.Run(L"textColour msg 255 0 0"), CommandResult::success);
    const Image::Image2D red = frame("2_red");
    EXPECT_GT(PxCount(red, 20, 20, 240, 90, kPxRed), 500);
    EXPECT_EQ(PxCount(red, 20, 20, 240, 90, kPxWhite), 0);

    // Blue down to the middle of each glyph, then towards green at its bottom.
    EXPECT_EQ(host.Run(L"textColour msg 0 0 255 50% 0 255 0"), CommandResult::success);
    const Image::Image2D gradient = frame("3_gradient");
    EXPECT_GT(PxCount(gradient, 20, 60, 240, 30, kPxBlue), 200);
    EXPECT_GT(PxCount(gradient, 20, 105, 240, 15, kPxGreen), 50);
    EXPECT_EQ(PxCount(gradient, 20, 105, 240, 15, kPxBlue), 0);
    EXPECT_EQ(PxCount(gradient, 20, 20, 240, 90, kPxRed), 0);

    // A thick yellow outline shifted to the lower right.
    EXPECT_EQ(host.Run(L"textShadow msg 1 6 #ffff00 8 8"), CommandResult::success);
    const Image::Image2D shadow = frame("4_shadow");
    EXPECT_GT(PxCount(shadow, 20, 20, 260, 110, kPxYellow), 300);

    // Realigned text shows with either draw method: as one picture of the whole text (the default)
    // and glyph by glyph. Centred, the left part of the box is empty and the glyphs lie around
    // its middle; right-aligned, they end at its right edge.
    struct Row {
        const char* method;
        const char* alignment;
        int empty_x, lit_x;
    };
    for (const Row& row : {Row{"0", "middle", 20, 220}, Row{"0", "right", 20, 420}, Row{"1", "middle", 20, 220}}) {
        SCOPED_TRACE(std::string(row.method) + " " + row.alignment);
        EXPECT_EQ(host.Run(L"textDrawMethod " + std::wstring(row.method, row.method + 1)), CommandResult::success);
        const std::string alignment = row.alignment;
        EXPECT_EQ(host.Run(L"textAlignment " + std::wstring(alignment.begin(), alignment.end())),
                  CommandResult::success);
        const Image::Image2D aligned = frame(std::string("5_") + row.method + "_" + row.alignment);
        EXPECT_EQ(PxCount(aligned, row.empty_x, 20, 150, 120, kPxLit), 0);
        EXPECT_GT(PxCount(aligned, row.lit_x, 20, 200, 120, kPxLit), 500);
    }
}

}  // namespace
}  // namespace zav
