// The particle commands through script lines: particleMaker with its refusals and hidden variant,
// the ten range commands and what they write, and a maker's particle on screen.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Code/80.Obj/Particle/NParticleMaker.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "EffectsHost.h"

namespace zav {
namespace {

using Testing::EffectsHost;

// Narrows the line character by character for the trace message, which is enough because the lines
// in these tests are plain ASCII.
std::string ParticleLine(const wchar_t* line) { return std::string(line, line + std::wcslen(line)); }

// Gives null when the object is of another kind. Returning the shared pointer lets a test compare
// identity, and so notice a maker that was replaced by an equal one.
std::shared_ptr<NParticleMaker> Maker(const wchar_t* name)
{
    return std::dynamic_pointer_cast<NParticleMaker>(EffectsHost::Obj(name));
}

// Compares the channels exactly, without a tolerance, because the tests check stored values and
// not drawn pixels.
bool SameColour(const CoreMath::Colour& a, const CoreMath::Colour& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(ParticleCommands, MakerCreationAndRefusals)
{
    EffectsHost host;
    host.WriteImage("dot.png", 8, 8);
    ASSERT_TRUE(host.StartDrawing());

    // The fractions in the lifetimes are there to show truncation: 300.7 is stored as 300, where
    // rounding would give 301.
    ASSERT_EQ(host.RunFetched(L"particleMaker p dot.png 10 20 3 300.7 900.2 7"), CommandResult::success);
    const std::shared_ptr<NParticleMaker> p = Maker(L"p");
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->GetState().lifetime_min_ms, 300.0f);
    EXPECT_FLOAT_EQ(p->GetState().lifetime_max_ms, 900.0f);
    EXPECT_EQ(p->GetState().count_max, 7);
    EXPECT_EQ(p->GetState().filepath_or_anim_name, L"dot.png");
    EXPECT_FLOAT_EQ(EffectsHost::Alpha(*p), 255.0f);
    // The first three numbers of the line are the position, with the layer as the third component.
    EXPECT_EQ(EffectsHost::Transform(*p).getZavPositionXYR_atCreateOrigin(), CoreMath::Vector3f(10, 20, 3));

    ASSERT_EQ(host.RunFetched(L"particleMaker0 h dot.png 0 0 0 100 100 1"), CommandResult::success);
    EXPECT_FLOAT_EQ(EffectsHost::Alpha(*Maker(L"h")), 0.0f);

    ASSERT_EQ(host.RunFetched(L"cg s dot.png 0 0 0"), CommandResult::success);
    // A null logged text means that only the result is checked, as for the line whose count is not
    // a number.
    struct Refusal {
        const wchar_t* line;
        CommandResult result;
        const char* logged;
    };
    // The zero and the negative lifetime show that either end of the range is enough for a
    // refusal. The last row uses the name of the sprite made above.
    const Refusal refusals[] = {
        {L"particleMaker p dot.png 0 0 0 0 500 10", CommandResult::failure_error_handled,
         "(error) lifetime_min_ms <= 0 || lifetime_max_ms <= 0"},
        {L"particleMaker p dot.png 0 0 0 500 -1 10", CommandResult::failure_error_handled,
         "(error) lifetime_min_ms <= 0 || lifetime_max_ms <= 0"},
        {L"particleMaker p dot.png 0 0 0 500 500 many", CommandResult::error_invalid_input, nullptr},
        {L"particleMaker s dot.png 0 0 0 500 500 10", CommandResult::failure_error_handled,
         "already belongs to an object of another kind"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(ParticleLine(r.line));
        // Two rows expect the same message, so the log is emptied for each row; otherwise the
        // second would count both.
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(r.line), r.result);
        if (r.logged) {
            EXPECT_EQ(host.LogCount(r.logged), 1) << host.Log();
        }
        // Compares pointers: after each refusal the name p must still lead to the very maker
        // created at the start, not to a new one.
        EXPECT_EQ(Maker(L"p"), p);
    }
}

TEST(ParticleCommands, RangesAreWrittenIntoEveryNamedMaker)
{
    EffectsHost host;
    host.WriteImage("dot.png", 8, 8);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"particleMaker p dot.png 0 0 0 100 100 1"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"particleMaker q dot.png 0 0 0 100 100 1"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg s dot.png 0 0 0"), CommandResult::success);
    const std::shared_ptr<NParticleMaker> p = Maker(L"p");
    ASSERT_TRUE(p);
    // Fetches the state again on each call, so a check sees what the latest line wrote and not a
    // reference kept from before it.
    const auto record = [&p]() -> const sParticleMaker& { return p->GetState(); };
    using V = CoreMath::Vector3f;

    // The check runs after its line, whether the line was accepted or refused.
    struct Case {
        const wchar_t* line;
        CommandResult result;
        std::function<void()> check;
    };
    // The rows share one maker and build on each other, so their order matters: a row that writes
    // only the end range expects the start values of an earlier row, and a refused row expects the
    // values from before it.
    const Case cases[] = {
        {L"spawnDelayRange p 20 10", CommandResult::success,
         [&] {
             // The minimum is larger than the maximum here, and both are stored as given, neither
             // swapped nor refused.
             EXPECT_FLOAT_EQ(record().spawn_delay_min_ms, 20.0f);
             EXPECT_FLOAT_EQ(record().spawn_delay_max_ms, 10.0f);
         }},
        {L"positionRange p 1 2 3 4 5 6 7", CommandResult::success,
         [&] {
             // Six numbers fill the two corners, and the seventh on the line is ignored.
             EXPECT_EQ(record().pos_range_min, V(1, 2, 3));
             EXPECT_EQ(record().pos_range_max, V(4, 5, 6));
         }},
        {L"rotationRange p 0 90", CommandResult::success,
         [&] {
             // Two numbers set only the x component and leave y and z at 0. The plain command also
             // copies its range into the end range, which is why the end maximum is 90 too.
             EXPECT_EQ(record().rotation_range_min, V(0, 0, 0));
             EXPECT_EQ(record().rotation_range_max, V(90, 0, 0));
             EXPECT_EQ(record().rotation_range_end_max, V(90, 0, 0));
         }},
        {L"endRotationRange p 360 360", CommandResult::success,
         [&] {
             // The end form writes only the end pair, so the start maximum keeps the 90 of the row
             // before.
             EXPECT_EQ(record().rotation_range_max, V(90, 0, 0));
             EXPECT_EQ(record().rotation_range_end_min, V(360, 0, 0));
             EXPECT_EQ(record().rotation_range_end_max, V(360, 0, 0));
         }},
        {L"zoomRange p 50% 150%", CommandResult::success,
         [&] {
             // The number of percentages picks the layout. With two, each value is used for all
             // three axes.
             EXPECT_EQ(record().zoom_range_min, V(50, 50, 50));
             EXPECT_EQ(record().zoom_range_max, V(150, 150, 150));
             EXPECT_EQ(record().zoom_range_end_max, V(150, 150, 150));
         }},
        {L"zoomRange p 50% 60% 150% 160%", CommandResult::success,
         [&] {
             // With four, the pairs are x and y of the minimum, then of the maximum, and z becomes
             // 100. Three values, or one without its percent sign, are refused in the rows below.
             EXPECT_EQ(record().zoom_range_min, V(50, 60, 100));
             EXPECT_EQ(record().zoom_range_max, V(150, 160, 100));
             EXPECT_EQ(record().zoom_range_end_min, V(50, 60, 100));
         }},
        {L"endZoomRange p 1% 2% 3% 4% 5% 6%", CommandResult::success,
         [&] {
             // With six, each corner gets its own x, y and z. As with rotation, the start range
             // stays untouched.
             EXPECT_EQ(record().zoom_range_min, V(50, 60, 100));
             EXPECT_EQ(record().zoom_range_end_min, V(1, 2, 3));
             EXPECT_EQ(record().zoom_range_end_max, V(4, 5, 6));
         }},
        {L"zoomRange p 50% 60% 150%", CommandResult::error_invalid_input,
         [&] { EXPECT_EQ(record().zoom_range_min, V(50, 60, 100)); }},
        {L"zoomRange p 50 150%", CommandResult::error_invalid_input,
         [&] { EXPECT_EQ(record().zoom_range_min, V(50, 60, 100)); }},
        {L"velocityRange p -1 -2 -3 1 2 3", CommandResult::success,
         [&] {
             EXPECT_EQ(record().velocity_range_min, V(-1, -2, -3));
             EXPECT_EQ(record().velocity_range_max, V(1, 2, 3));
         }},
        {L"acceleration p 0 9.5 0", CommandResult::success,
         [&] { EXPECT_EQ(record().acceleration, V(0, 9.5f, 0)); }},
        {L"RGBARange p 1 2 3 4 127.9 6 7 8", CommandResult::success,
         [&] {
             // 127.9 is cut to 127. The plain command fills the start and the end range alike,
             // until endRGBARange gives the end its own.
             EXPECT_TRUE(SameColour(record().colour_range_start_min, {1, 2, 3, 4}));
             EXPECT_TRUE(SameColour(record().colour_range_start_max, {127, 6, 7, 8}));
             EXPECT_TRUE(SameColour(record().colour_range_end_min, {1, 2, 3, 4}));
             EXPECT_TRUE(SameColour(record().colour_range_end_max, {127, 6, 7, 8}));
         }},
        {L"endRGBARange p 9 9 9 9 10 10 10 10", CommandResult::success,
         [&] {
             EXPECT_TRUE(SameColour(record().colour_range_start_min, {1, 2, 3, 4}));
             EXPECT_TRUE(SameColour(record().colour_range_end_min, {9, 9, 9, 9}));
             EXPECT_TRUE(SameColour(record().colour_range_end_max, {10, 10, 10, 10}));
         }},
        {L"spawnDelayRange p 5 soon", CommandResult::error_invalid_input,
         [&] { EXPECT_FLOAT_EQ(record().spawn_delay_min_ms, 20.0f); }},
        {L"spawnDelayRange nothing 5 6", CommandResult::success,
         [&] { EXPECT_FLOAT_EQ(record().spawn_delay_min_ms, 20.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ParticleLine(c.line));
        EXPECT_EQ(host.Run(c.line), c.result);
        c.check();
    }

    // A list of objects: every maker written, the sprite skipped with a warning.
    host.ClearLog();
    // An object of the wrong kind costs a warning but not the result: the makers in the same list
    // are still written.
    ASSERT_EQ(host.Run(L"spawnDelayRange p, q, s 30 40"), CommandResult::success);
    EXPECT_EQ(host.LogCount("(warning) object: 's' is not of type: particle_maker. skipping."), 1) << host.Log();
    for (const wchar_t* name : {L"p", L"q"}) {
        EXPECT_FLOAT_EQ(Maker(name)->GetState().spawn_delay_min_ms, 30.0f);
        EXPECT_FLOAT_EQ(Maker(name)->GetState().spawn_delay_max_ms, 40.0f);
    }
}

// Uses ranges whose two ends are equal, so nothing is left to chance and single pixels can be
// checked.
TEST(ParticleCommands, AParticleShowsWhereItsRangePutsItAndFades)
{
    EffectsHost host;
    host.WriteImage("red.png", 8, 8, {255, 0, 0, 255});
    ASSERT_TRUE(host.StartDrawing());
    host.Draw();
    const glm::ivec4 background = host.Pixel(45, 35);
    ASSERT_EQ(host.RunFetched(L"particleMaker p red.png 32 32 0 1000 1000 1"), CommandResult::success);
    // Both corners are the same, so the offset is exactly 10: x 32 + 10 = 42. The point 44, 34
    // then falls on the 8 pixel picture and 56, 34 lies beyond its right side.
    ASSERT_EQ(host.Run(L"positionRange p 10 0 0 10 0 0"), CommandResult::success);
    // Only the alpha differs from the start colour, so over the 1000 ms lifetime the particle
    // fades from 255 to 0 and stays red.
    ASSERT_EQ(host.Run(L"endRGBARange p 255 0 0 0 255 0 0 0"), CommandResult::success);
    // The maker spawns on its first update, with the ranges of this line.
    const std::shared_ptr<NParticleMaker> p = Maker(L"p");
    ASSERT_TRUE(p);
    // Clears away a particle that may have been made before the range lines ran. The maker holds
    // at most one, so the next step has room to spawn one that uses the ranges.
    p->GetState(NStateGetMethod::PUSH).GetComponent<CNode>().RemoveAllChildren();
    // The step is short against the lifetime: 2 of 1000 ms lowers the alpha by about half a unit,
    // well within the tolerance of the red check.
    host.Step(2.0);
    ASSERT_EQ(p->GetState().GetComponent<CNode>().GetChildren().size(), 1u);
    host.Draw();
    host.SaveFrame("particle_placed", 0, 0, 80, 80);
    Testing::ExpectRgba(host.Pixel(44, 34), {255, 0, 0, 255});
    Testing::ExpectRgba(host.Pixel(56, 34), background);
    // A particle is one flat quad and its maker draws nothing: the layer needs no depth buffer.
    EXPECT_EQ(CRenderMgr::GetInstance().GetDepthTestedLayers(), 0);

    // Adds 500 ms, so the particle is about half way through its 1000 ms and its alpha close to
    // 0.5. The few milliseconds beyond that are covered by the tolerance of 4.
    for (int i = 0; i != 50; ++i)
        host.Step(10.0);
    host.Draw();
    host.SaveFrame("particle_half", 0, 0, 80, 80);
    const glm::ivec4 seen = host.Pixel(44, 34);
    const float alpha = 0.5f;
    // Ordinary alpha blending over the background. On a background red of 0 this expects 127.5.
    // The particle has no green or blue, so those two channels are the background scaled down.
    EXPECT_NEAR(seen.r, background.r + (255 - background.r) * alpha, 4.0f);
    EXPECT_NEAR(seen.g, background.g * (1.0f - alpha), 4.0f);
    EXPECT_NEAR(seen.b, background.b * (1.0f - alpha), 4.0f);
}

}  // namespace
}  // namespace zav
