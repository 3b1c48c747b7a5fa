// The nine-slice image: corners kept and the middle repeated to the size creation settles on, the
// mask applied once, and saves whose cuts would divide by zero refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/80.Obj/Effects/NineCG/NNineCG.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/87.CmdHandlers/Effects/EffectsHost.h"

namespace zav {
namespace {

using Testing::EffectsHost;
using Testing::ExpectRgba;
using Testing::Rgba;

const Rgba kCorner{255, 0, 0, 255};
const Rgba kEdge{0, 0, 255, 255};
const Rgba kMiddleA{0, 255, 0, 255};
const Rgba kMiddleB{255, 255, 0, 255};
const Rgba kRight{255, 0, 255, 255};

glm::ivec4 NineColour(const Rgba& c) { return {c[0], c[1], c[2], c[3]}; }

// 100 × 100 cut at 30 and 70 each way: red corners (the right ones magenta), blue top and bottom
// edges, and a middle column whose left half is green and right half yellow, so repeats show.
void WritePanel(EffectsHost& host)
{
    host.WritePng("nine.png", 100, 100, [](int x, int y) {
        const bool middleRow = y >= 30 && y < 70;
        if (x < 30)
            return middleRow ? kEdge : kCorner;
        if (x >= 70)
            return middleRow ? kEdge : kRight;
        return x < 50 ? kMiddleA : kMiddleB;
    });
}

TEST(NineCG, CornersKeepTheirSizeAndTheMiddleRepeats)
{
    EffectsHost host;
    WritePanel(host);
    ASSERT_TRUE(host.StartDrawing());

    struct Case {
        const char* line;
        int width;
        // Left edge of each drawn copy of the middle's first half, then where the right border starts.
        std::vector<int> copies;
        int rightStart;
    };
    const Case cases[] = {
        {"ninecg n nine.png 0 0 0 30 70 30 70 150 100 1", 180, {30, 70, 110}, 150},
        {"ninecg n nine.png 0 0 0 30 70 30 70 150 100 2", 150, {30, 75}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::wstring line(c.line, c.line + std::strlen(c.line));
        ASSERT_EQ(host.RunFetched(line), CommandResult::success);
        const auto nine = std::dynamic_pointer_cast<NNineCG>(EffectsHost::Obj(L"n"));
        ASSERT_TRUE(nine);
        EXPECT_EQ(nine->GetState().start_size, CoreMath::Vector2i(c.width, 100));
        host.Step();
        host.Draw();
        host.SaveFrame("nine_" + std::to_string(c.width), 0, 0, 200, 100);
        // Corners and edges unchanged in size.
        ExpectRgba(host.Pixel(5, 5), NineColour(kCorner));
        ExpectRgba(host.Pixel(25, 25), NineColour(kCorner));
        ExpectRgba(host.Pixel(5, 50), NineColour(kEdge));
        ExpectRgba(host.Pixel(c.rightStart + 3, 5), NineColour(kRight));
        ExpectRgba(host.Pixel(c.width - 3, 95), NineColour(kRight));
        ExpectRgba(host.Pixel(c.rightStart + 3, 50), NineColour(kEdge));
        // Each copy is half green, half yellow.
        const int copyWidth = (c.rightStart - 30) / static_cast<int>(c.copies.size());
        for (int start : c.copies) {
            ExpectRgba(host.Pixel(start + 3, 5), NineColour(kMiddleA));
            ExpectRgba(host.Pixel(start + copyWidth / 2 - 3, 50), NineColour(kMiddleA));
            ExpectRgba(host.Pixel(start + copyWidth / 2 + 3, 95), NineColour(kMiddleB));
            ExpectRgba(host.Pixel(start + copyWidth - 3, 50), NineColour(kMiddleB));
        }
        EXPECT_NE(host.Pixel(c.width + 3, 50), NineColour(kRight));
    }
}

TEST(NineCG, AMaskOfHalfAlphaShowsItAtHalfStrength)
{
    EffectsHost host;
    WritePanel(host);
    host.WriteImage("white.png", 200, 200, {255, 255, 255, 255});
    ASSERT_TRUE(host.StartDrawing());
    host.Draw();
    const glm::ivec4 background = host.Pixel(10, 10);
    ASSERT_EQ(host.RunFetched(L"mask m white.png 0 0 0"), CommandResult::success);
    EffectsHost::Obj(L"m")->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CColour>().SetAlpha(128.0f);
    ASSERT_EQ(host.RunFetched(L"ninecg n nine.png 0 0 0 30 70 30 70 150 100"), CommandResult::success);
    ASSERT_EQ(host.Run(L"applyMask n m"), CommandResult::success);
    host.Step();
    host.Draw();
    host.SaveFrame("nine_masked", 0, 0, 200, 100);
    const glm::ivec4 seen = host.Pixel(10, 10);
    const float strength = 128.0f / 255.0f;
    for (int channel = 0; channel != 3; ++channel) {
        const float expected = background[channel] + (NineColour(kCorner)[channel] - background[channel]) * strength;
        EXPECT_NEAR(seen[channel], expected, 3.0f) << "channel " << channel;
    }
}

TEST(NineCG, ASaveKeepsItsSlicingAndOneWithBadCutsMakesNothing)
{
    EffectsHost host;
    WritePanel(host);
    ASSERT_TRUE(host.StartDrawing());
    const std::shared_ptr<NNineCG> nine = NNineCG::Create(L"n", 2, L"nine.png", {30, 70}, {20, 80}, {150, 120});
    ASSERT_TRUE(nine);
    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(nine->SaveObjToData(obj));

    const std::shared_ptr<NNineCG> restored = NNineCG::CreateFromData(obj);
    ASSERT_TRUE(restored);
    sNineCG& record = restored->GetState();
    EXPECT_EQ(record.stretch_type, 2);
    EXPECT_EQ(record.cut_x, CoreMath::Vector2i(30, 70));
    EXPECT_EQ(record.cut_y, CoreMath::Vector2i(20, 80));
    EXPECT_EQ(record.start_size, CoreMath::Vector2i(150, 120));
    EXPECT_EQ(record.GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo().render_size,
              CoreMath::Vector2i(150, 120));

    struct Case {
        const char* child;
        int x, y;
    };
    const Case damaged[] = {
        {"cut_x", 2, 2},
        {"cut_y", 0, 50},
        {"cut_x", 30, 120},
        {"start_size", 0, 0},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.child);
        pugi::xml_document copy;
        copy.append_copy(obj);
        pugi::xml_node node = copy.child("obj").child("properties").child(c.child);
        node.attribute("x").set_value(c.x);
        node.attribute("y").set_value(c.y);
        host.ClearLog();
        EXPECT_FALSE(NNineCG::CreateFromData(copy.child("obj")));
        EXPECT_EQ(host.LogCount("(error) invalid input"), 1) << host.Log();
    }
}

}  // namespace
}  // namespace zav
