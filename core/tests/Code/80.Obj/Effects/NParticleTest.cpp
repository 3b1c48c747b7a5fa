// Particle makers and particles without script lines: when a maker spawns and how many, what play
// state and alpha do to it, how a particle ages, moves, turns and fades, and that an alpha-mask
// effect of the maker reaches each particle as a copy of its own. Every range has equal bounds, so
// nothing random is left.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/80.Obj/Particle/NParticle.h"
#include "Code/80.Obj/Particle/NParticleMaker.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/Effects/EffectsHost.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/AlphaMask/NShader_AlphaMask.h"

namespace zav {
namespace {

using Testing::EffectsHost;

std::shared_ptr<NParticleMaker> Maker(int32_t count_max, float delay_ms, int32_t lifetime_ms = 10000)
{
    auto maker = NParticleMaker::Create(L"p", L"dot.png", 0, 0, 0, lifetime_ms, lifetime_ms, count_max);
    EXPECT_TRUE(maker);
    if (maker) {
        maker->GetState().spawn_delay_min_ms = delay_ms;
        maker->GetState().spawn_delay_max_ms = delay_ms;
    }
    return maker;
}

// The particles that still run.
std::vector<std::shared_ptr<NParticle>> Live(NParticleMaker& maker)
{
    std::vector<std::shared_ptr<NParticle>> live;
    for (const auto& child : maker.GetState().GetComponent<CNode>().GetChildren())
        if (child->GetRunState() == NRunState::running)
            if (auto particle = std::dynamic_pointer_cast<NParticle>(child))
                live.push_back(particle);
    return live;
}

void SetPlayState(NParticleMaker& maker, PlayState state)
{
    maker.GetState(NStateGetMethod::PUSH).GetComponent<CPlayable>().SetPlayState(state);
}

TEST(ParticleMaker, SpawnsByItsDelayUpToItsCount)
{
    EffectsHost host;
    host.WriteImage("dot.png", 8, 8);
    ASSERT_TRUE(host.StartDrawing());

    struct Case {
        const char* name;
        int32_t count_max;
        float delay;
        std::vector<double> updates;
        size_t live;
    };
    const Case cases[] = {
        {"the first update spawns one", 100, 500.0f, {2.0}, 1},
        {"35 ms at a delay of 10 spawn 3 more", 100, 10.0f, {2.0, 35.0}, 4},
        {"the 5 ms left over are dropped", 100, 10.0f, {2.0, 35.0, 5.0}, 4},
        {"a delay of 0 spawns one per update", 100, 0.0f, {2.0, 2.0, 40.0}, 3},
        {"count 0 never spawns", 0, 0.0f, {2.0, 2.0}, 0},
        {"count 5: the sixth waits", 5, 10.0f, {2.0, 100.0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<NParticleMaker> maker = Maker(c.count_max, c.delay);
        ASSERT_TRUE(maker);
        for (double ms : c.updates)
            maker->Update(ms);
        EXPECT_EQ(Live(*maker).size(), c.live);
    }

    // A particle that ends leaves room for the next.
    const std::shared_ptr<NParticleMaker> full = Maker(1, 10.0f, 50);
    ASSERT_TRUE(full);
    full->Update(2.0);
    ASSERT_EQ(Live(*full).size(), 1u);
    const std::shared_ptr<NParticle> first = Live(*full)[0];
    full->Update(20.0);
    EXPECT_EQ(Live(*full), std::vector<std::shared_ptr<NParticle>>{first});
    first->Update(60.0);
    EXPECT_NE(first->GetRunState(), NRunState::running);
    full->Update(20.0);
    ASSERT_EQ(Live(*full).size(), 1u);
    EXPECT_NE(Live(*full)[0], first);
    EXPECT_EQ(full->GetState().GetComponent<CNode>().GetChildren().size(), 1u);
}

TEST(ParticleMaker, HiddenPausedAndStoppedMakers)
{
    EffectsHost host;
    host.WriteImage("dot.png", 8, 8);
    ASSERT_TRUE(host.StartDrawing());

    // Hidden: nothing, until the alpha is raised.
    const std::shared_ptr<NParticleMaker> hidden = Maker(100, 10.0f);
    ASSERT_TRUE(hidden);
    hidden->GetState().GetComponent<CColour>().SetAlpha(0.0f);
    hidden->Update(50.0);
    EXPECT_TRUE(Live(*hidden).empty());
    hidden->GetState().GetComponent<CColour>().SetAlpha(1.0f);
    hidden->Update(2.0);
    EXPECT_EQ(Live(*hidden).size(), 1u);

    // After the first spawn the delay is 10: 5 ms gathered, then 5 more after a pause or a stop.
    struct Case {
        const char* name;
        PlayState between;
        size_t live;
    };
    const Case cases[] = {
        {"paused keeps the gathered time", PlayState::paused, 2},
        {"stopped resets it", PlayState::stopped, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<NParticleMaker> maker = Maker(100, 10.0f);
        ASSERT_TRUE(maker);
        maker->Update(2.0);
        maker->Update(5.0);
        SetPlayState(*maker, c.between);
        maker->Update(100.0);
        EXPECT_EQ(Live(*maker).size(), 1u);
        SetPlayState(*maker, PlayState::playing);
        maker->Update(5.0);
        EXPECT_EQ(Live(*maker).size(), c.live);
    }
}

TEST(Particle, AgesMovesTurnsAndFades)
{
    EffectsHost host;
    host.WriteImage("dot.png", 8, 8);
    ASSERT_TRUE(host.StartDrawing());

    const std::shared_ptr<NParticle> fading = NParticle::Create(L"dot.png");
    ASSERT_TRUE(fading);
    fading->lifetime_ms = 1000.0;
    fading->colour_end.a = 0.0f;
    fading->rotation_start = {350.0f, 0.0f, 0.0f};
    fading->rotation_end = {370.0f, 0.0f, 0.0f};
    fading->zoom_start = {50.0f, 50.0f, 50.0f};
    fading->zoom_end = {150.0f, 150.0f, 150.0f};
    fading->Update(500.0);
    EXPECT_FLOAT_EQ(fading->GetComponent<CColour>().GetRawVal().a, 127.5f);
    EXPECT_NEAR(fading->GetComponent<CTransform>().GetRotation().z(), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(fading->GetComponent<CTransform>().GetScale().x(), 100.0f);
    EXPECT_EQ(fading->GetRunState(), NRunState::running);
    fading->Update(500.0);
    EXPECT_NE(fading->GetRunState(), NRunState::running);

    const std::shared_ptr<NParticle> falling = NParticle::Create(L"dot.png");
    ASSERT_TRUE(falling);
    falling->lifetime_ms = 5000.0;
    falling->zoom_start = falling->zoom_end = {100.0f, 100.0f, 100.0f};
    falling->acceleration = {0.0f, 200.0f, 0.0f};
    const CoreMath::Vector3f before = falling->GetComponent<CTransform>().getZavPositionTLXYR();
    falling->Update(1000.0);
    const CoreMath::Vector3f after = falling->GetComponent<CTransform>().getZavPositionTLXYR();
    EXPECT_FLOAT_EQ(after.x() - before.x(), 0.0f);
    EXPECT_FLOAT_EQ(after.y() - before.y(), 100.0f);
    EXPECT_EQ(falling->velocity, CoreMath::Vector3f(0.0f, 200.0f, 0.0f));
}

TEST(ParticleMaker, EachParticleGetsItsOwnCopyOfTheAlphaMask)
{
    EffectsHost host;
    host.WriteImage("dot.png", 8, 8);
    host.WriteImage("hole.png", 32, 32);
    ASSERT_TRUE(host.StartDrawing());
    ASSERT_EQ(host.RunFetched(L"mask m hole.png 0 0 0"), CommandResult::success);
    const std::shared_ptr<NObj> mask = EffectsHost::Obj(L"m");
    ASSERT_TRUE(mask);

    const std::shared_ptr<NParticleMaker> maker = Maker(10, 0.0f);
    ASSERT_TRUE(maker);
    const std::shared_ptr<NShader> effect = NShader_AlphaMask::Create(maker, mask, 1);
    ASSERT_TRUE(effect);
    ASSERT_TRUE(maker->GetState(NStateGetMethod::PUSH).GetComponent<CShaderCtrl>().SetShader(effect, nullptr));
    maker->Update(2.0);
    maker->Update(2.0);
    const std::vector<std::shared_ptr<NParticle>> live = Live(*maker);
    ASSERT_EQ(live.size(), 2u);
    std::vector<NShader*> copies;
    for (const std::shared_ptr<NParticle>& particle : live) {
        const std::vector<NShader*> effects = particle->GetComponent<CShaderCtrl>().GetActiveShaders();
        ASSERT_EQ(effects.size(), 1u);
        const auto* copy = dynamic_cast<NShader_AlphaMask*>(effects[0]);
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, effect.get());
        EXPECT_EQ(copy->GetMaskObj(), mask);
        EXPECT_EQ(copy->GetApplyType(), 1);
        copies.push_back(effects[0]);
    }
    EXPECT_NE(copies[0], copies[1]);
}

}  // namespace
}  // namespace zav
