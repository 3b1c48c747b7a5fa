// The draw order of one layer in a drawn game (GL fixture, 320 × 180): of the objects of one layer,
// whatever their kind and the size of their pictures, the one made later is in front, and a load or
// a rollback, which makes every object anew, gives the same picture pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Platform/Image/Image2D.h"
#include "Support/FontGame.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::Rgba;

constexpr int kWidth = 320;
constexpr int kHeight = 180;

constexpr Rgba kFirstRed{230, 30, 30, 255};
constexpr Rgba kSecondBlue{30, 30, 230, 255};
constexpr Rgba kOneGreen{30, 200, 30, 255};
constexpr Rgba kTwoYellow{240, 220, 20, 255};
constexpr Rgba kPanelCyan{20, 210, 220, 255};
constexpr Rgba kThreeMagenta{220, 20, 220, 255};

// The colour at (x, y) counted from the top-left of a frame read back bottom row first.
Rgba At(const Image::Image2D& frame, int x, int y)
{
    const std::uint8_t* p = frame.pixel(x, frame.size().y - 1 - y);
    return {p[0], p[1], p[2], p[3]};
}

bool SamePixels(const Image::Image2D& a, const Image::Image2D& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.size().y; ++y)
        if (std::memcmp(a.pixel(0, y), b.pixel(0, y), static_cast<size_t>(a.size().x) * 4) != 0)
            return false;
    return true;
}

// Every object on layer 5, each made after the one above it: the two backgrounds, a large sprite
// with a small one over it, a nine-part panel over both, a text box and a sprite over its text.
// The pictures differ in size, and a small sprite stands over a large one: an order by size or by
// where the lowest edge lies is not the order of making.
const char* const kScene = "bg first red.png 0 0 5\n"
                           "bg second blue.png 0 0 5\n"
                           "cg one green.png 20 20 5\n"
                           "cg two yellow.png 60 40 5\n"
                           "ninecg panel cyan.png 40 60 5 4 12 4 12 80 50\n"
                           "textbox msg 150 20 5 160 60 DejaVuSans.ttf 24\n"
                           "useTextbox msg\n"
                           "cg three magenta.png 150 20 5\n"
                           "\"MMMMMM\\w\n";

struct Sample {
    const char* where;
    int x, y;
    Rgba colour;
};

// Where each object is the latest made, the later in front.
const Sample kSamples[] = {
    {"the second background over the first", 10, 160, kSecondBlue},
    {"the large sprite over the backgrounds", 30, 30, kOneGreen},
    {"the small sprite over the large one", 70, 50, kTwoYellow},
    {"the panel over both sprites", 80, 65, kPanelCyan},
    {"the panel over the large sprite", 50, 100, kPanelCyan},
    {"the last sprite over the text", 160, 30, kThreeMagenta},
};

class RenderOrderScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.valid()) << gl.error();
        host.emplace();
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        host->WriteFile("Data/Images/red.png", Testing::SolidPngBytes(256, 256, kFirstRed));
        host->WriteFile("Data/Images/blue.png", Testing::SolidPngBytes(8, 8, kSecondBlue));
        host->WriteFile("Data/Images/green.png", Testing::SolidPngBytes(120, 100, kOneGreen));
        host->WriteFile("Data/Images/yellow.png", Testing::SolidPngBytes(40, 30, kTwoYellow));
        host->WriteFile("Data/Images/cyan.png", Testing::SolidPngBytes(16, 16, kPanelCyan));
        host->WriteFile("Data/Images/magenta.png", Testing::SolidPngBytes(24, 24, kThreeMagenta));
        ASSERT_TRUE(host->Start(kScene));
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        renderers.emplace(CoreMath::Vector2i{kWidth, kHeight});
        ASSERT_TRUE(renderers->valid());
        host->Core().vsync = false;
        // The whole text shown and faded in before anything is saved.
        ASSERT_TRUE(host->StepUntil([this] {
            Frame();
            const auto box = std::dynamic_pointer_cast<NTextbox>(CObjHelper::getObjWithName(L"msg"));
            return box && box->getDisplayedText() == L"MMMMMM";
        })) << host->Log();
        for (int frame = 0; frame < 60; ++frame)
            Frame();
    }

    void Frame()
    {
        host->Step(17.0);
        host->engine.Core().Draw(true);
    }

    // After a load or a rollback: what the game's event for it does, then one frame.
    Image::Image2D FrameAfter(const wchar_t* line)
    {
        // Somewhere else in the script, so that the point is one to go back to.
        host->Main()->readlineno += 1;
        EXPECT_EQ(host->Run(line), CommandResult::success) << host->Log();
        EXPECT_EQ(host->Run(L"allowRender true | inputLock false"), CommandResult::success);
        Frame();
        return renderers->Frame();
    }

    zav::Test::GlContext gl;
    std::optional<Testing::ScriptHost> host;
    std::optional<Testing::HostRenderers> renderers;
};

TEST_F(RenderOrderScene, OfOneLayerTheLaterIsInFrontBeforeAndAfterALoadOrARollback)
{
    const Image::Image2D before = renderers->Frame();
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.where);
        EXPECT_EQ(At(before, sample.x, sample.y), sample.colour);
    }
    // The text shows where nothing made later covers it.
    bool text = false;
    for (int x = 180; x < 300 && !text; ++x)
        for (int y = 20; y < 60 && !text; ++y)
            text = At(before, x, y) != kSecondBlue;
    EXPECT_TRUE(text);

    host->ClearLog();
    ASSERT_EQ(host->Run(L"save 1"), CommandResult::success) << host->Log();
    // Each load makes every object anew: a few of them, each compared with the saved picture. A
    // load leaves no rollback point behind, so the rollback's is made after the load before it.
    for (const bool rollback : {false, true, false}) {
        SCOPED_TRACE(rollback ? "rollback" : "load");
        if (rollback) {
            ASSERT_EQ(host->Run(L"rollback_point"), CommandResult::success) << host->Log();
        }
        ASSERT_EQ(host->RunAll({L"cg other red.png 0 0 5", L"layer one 2"}), CommandResult::success) << host->Log();
        Frame();
        ASSERT_FALSE(SamePixels(before, renderers->Frame()));
        EXPECT_TRUE(SamePixels(before, FrameAfter(rollback ? L"rollback" : L"load 1"))) << host->Log();
    }
    EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
}

}  // namespace
}  // namespace zav
