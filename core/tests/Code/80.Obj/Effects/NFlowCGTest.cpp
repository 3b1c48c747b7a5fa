// The flowing image: how its offset advances and wraps, that the picture on screen scrolls and
// wraps while the object stays, and that a mask stays in place over the flowing picture.
#include <gtest/gtest.h>

#include <memory>

#include <pugixml.hpp>

#include "Code/80.Obj/Effects/FlowCG/NFlowCG.h"
#include "Code/80.Obj/Effects/Mask/NMask.h"
#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Playable.h"
#include "Code/87.CmdHandlers/Effects/EffectsHost.h"

namespace zav {
namespace {

using Testing::EffectsHost;
using Testing::ExpectRgba;

const Testing::Rgba kRed{255, 0, 0, 255};
const Testing::Rgba kBlue{0, 0, 255, 255};
const Testing::Rgba kGreen{0, 255, 0, 255};

// 64 × 16: 8-pixel stripes of red and blue, the first one green to show where the picture starts.
void WriteStripes(EffectsHost& host)
{
    host.WritePng("stripes.png", 64, 16, [](int x, int) { return x < 8 ? kGreen : (x / 8) % 2 == 0 ? kRed : kBlue; });
}

glm::ivec4 FlowColour(const Testing::Rgba& c) { return {c[0], c[1], c[2], c[3]}; }

// The stripe colour at column x of the picture shifted right by `shift` pixels.
glm::ivec4 StripeAt(int x, int shift)
{
    const int source = ((x - shift) % 64 + 64) % 64;
    return FlowColour(source < 8 ? kGreen : (source / 8) % 2 == 0 ? kRed : kBlue);
}

TEST(FlowCG, TheOffsetAdvancesOnItsAxisAndWrapsAtTheTextureSize)
{
    EffectsHost host;
    WriteStripes(host);
    ASSERT_TRUE(host.StartDrawing());

    struct Case {
        const char* name;
        uint8_t direction;
        float speed;
        double ms;
        float x, y;
    };
    const Case cases[] = {
        {"one pixel a second", 0, 1.0f, 1000.0, 1.0f, 0.0f},
        {"exactly the width", 0, 64.0f, 1000.0, 0.0f, 0.0f},
        {"past the width keeps the rest", 0, 70.0f, 1000.0, 6.0f, 0.0f},
        {"negative speed", 0, -10.0f, 1000.0, -10.0f, 0.0f},
        {"negative, past the width", 0, -70.0f, 1000.0, -6.0f, 0.0f},
        {"vertical wraps at the height", 1, 20.0f, 1000.0, 0.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<NFlowCG> flow = NFlowCG::Create(L"f", L"\"stripes.png\"");
        ASSERT_TRUE(flow);
        sFlowCG& record = flow->GetState();
        record.direction = c.direction;
        record.move_units_per_second = c.speed;
        flow->Update(c.ms);
        EXPECT_FLOAT_EQ(flow->GetState().offset_px.x(), c.x);
        EXPECT_FLOAT_EQ(flow->GetState().offset_px.y(), c.y);
    }

    // A negative speed keeps the offset in (-size, 0].
    const std::shared_ptr<NFlowCG> back = NFlowCG::Create(L"b", L"stripes.png");
    ASSERT_TRUE(back);
    back->GetState().move_units_per_second = -24.0f;
    for (int i = 0; i != 20; ++i) {
        back->Update(250.0);
        EXPECT_LE(back->GetState().offset_px.x(), 0.0f);
        EXPECT_GT(back->GetState().offset_px.x(), -64.0f);
    }

    // Paused, the offset stays; played again, it goes on from there.
    const std::shared_ptr<NFlowCG> paused = NFlowCG::Create(L"p", L"stripes.png");
    ASSERT_TRUE(paused);
    paused->GetState().move_units_per_second = 10.0f;
    paused->Update(500.0);
    paused->GetState().GetComponent<CPlayable>().SetPlayState(PlayState::paused);
    paused->Update(500.0);
    EXPECT_FLOAT_EQ(paused->GetState().offset_px.x(), 5.0f);
    paused->GetState().GetComponent<CPlayable>().SetPlayState(PlayState::playing);
    paused->Update(500.0);
    EXPECT_FLOAT_EQ(paused->GetState().offset_px.x(), 10.0f);

    EXPECT_FALSE(NFlowCG::Create(L"x", L"missing.png"));
}

TEST(FlowCG, ThePictureScrollsAndWrapsAndStopsWhilePaused)
{
    EffectsHost host;
    WriteStripes(host);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"flow_cg f stripes.png 0 0 0 16"), CommandResult::success);
    host.Step();
    host.Draw();
    for (int x : {2, 12, 20, 60})
        ExpectRgba(host.Pixel(x, 8), StripeAt(x, 0));

    for (int i = 0; i != 100; ++i)
        host.Step(10.0);
    host.Draw();
    host.SaveFrame("flow_shifted", 0, 0, 64, 16);
    // 16 pixels right: the green start at 16 to 23, the picture's end wrapped round to the left.
    for (int x : {2, 12, 18, 22, 28, 60})
        ExpectRgba(host.Pixel(x, 8), StripeAt(x, 16));

    ASSERT_EQ(host.Run(L"pause f"), CommandResult::success);
    for (int i = 0; i != 50; ++i)
        host.Step(10.0);
    host.Draw();
    for (int x : {2, 12, 18, 22, 28, 60})
        ExpectRgba(host.Pixel(x, 8), StripeAt(x, 16));
}

TEST(FlowCG, AMaskStaysInPlaceWhileThePictureFlowsUnderIt)
{
    EffectsHost host;
    WriteStripes(host);
    host.WritePng("half.png", 64, 16, [](int x, int) {
        return Testing::Rgba{255, 255, 255, static_cast<std::uint8_t>(x < 32 ? 255 : 0)};
    });
    ASSERT_TRUE(host.StartDrawing());
    host.Draw();
    const glm::ivec4 background = host.Pixel(40, 8);
    ASSERT_EQ(host.RunFetched(L"mask m half.png 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"flow_cg f stripes.png 0 0 0 16"), CommandResult::success);
    ASSERT_EQ(host.Run(L"applyMask f m"), CommandResult::success);
    for (int i = 0; i != 100; ++i)
        host.Step(10.0);
    host.Draw();
    host.SaveFrame("flow_masked", 0, 0, 64, 16);
    for (int x : {2, 12, 18, 22, 28})
        ExpectRgba(host.Pixel(x, 8), StripeAt(x, 16));
    for (int x : {36, 44, 52, 60})
        ExpectRgba(host.Pixel(x, 8), background);
}

TEST(FlowCG, ASaveKeepsDirectionSpeedAndOffset)
{
    EffectsHost host;
    WriteStripes(host);
    ASSERT_TRUE(host.StartDrawing());
    const std::shared_ptr<NFlowCG> flow = NFlowCG::Create(L"f", L"stripes.png");
    ASSERT_TRUE(flow);
    flow->GetState().direction = 1;
    flow->GetState().move_units_per_second = -12.5f;
    flow->GetState().offset_px = CoreMath::Vector2f(3.0f, -7.25f);
    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(flow->SaveObjToData(obj));
    const std::shared_ptr<NFlowCG> restored = NFlowCG::CreateFromData(obj);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->GetState().direction, 1);
    EXPECT_FLOAT_EQ(restored->GetState().move_units_per_second, -12.5f);
    EXPECT_EQ(restored->GetState().offset_px, CoreMath::Vector2f(3.0f, -7.25f));
    EXPECT_EQ(restored->getNType(), NType::flow_cg);
}

}  // namespace
}  // namespace zav
