// The alpha-mask effect through the shader pipeline, on a sprite and a mask object drawn on a GL
// context: multiply and inverse, its end with the mask, its save form and its shared program.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/87.CmdHandlers/Effects/EffectsHost.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/AlphaMask/NShader_AlphaMask.h"

namespace zav {
namespace {

using Testing::EffectsHost;
using Testing::ExpectRgba;

// Each test gets a red 32 x 32 sprite s at the origin and a 16 x 16 mask m at (8, 8). The mask is
// opaque for x from 8 to 15 and clear from 16 to 23, and the sprite reaches past it on all sides.
class AlphaMaskEffect : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.WriteImage("red.png", 32, 32, {255, 0, 0, 255});
        // Left half opaque, right half transparent.
        host.WritePng("half.png", 16, 16, [](int x, int) {
            return Testing::Rgba{255, 255, 255, static_cast<std::uint8_t>(x < 8 ? 255 : 0)};
        });
        ASSERT_TRUE(host.StartDrawing());
        host.Draw();
        // Read before the sprite exists, and far from where it will be, so the tests compare with
        // the real background instead of assuming its colour.
        background = host.Pixel(200, 200);
        ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);
        ASSERT_EQ(host.RunFetched(L"mask m half.png 8 8 0"), CommandResult::success);
        s = EffectsHost::Obj(L"s");
        m = EffectsHost::Obj(L"m");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers unchecked.
        ASSERT_TRUE(s && m);
    }

    CShaderCtrl& Effects() { return s->GetAbstractState().GetComponent<CShaderCtrl>(); }

    EffectsHost host;
    glm::ivec4 background;
    // Holding m here keeps the object in memory even after Destroy.
    std::shared_ptr<NObj> s, m;
};

TEST_F(AlphaMaskEffect, MultiplyShowsOnlyInsideTheMaskAndInverseCutsItOut)
{
    const glm::ivec4 red{255, 0, 0, 255};
    struct Case {
        int apply_type;
        glm::ivec4 opaque_half, clear_half, outside;
    };
    // The two rows are complements: multiply keeps the sprite where the mask is opaque, inverse
    // keeps it everywhere else, including outside the mask.
    const Case cases[] = {
        {0, red, background, background},
        {1, background, red, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apply_type);
        // The second round sets its effect on a sprite that still carries the first. Red outside
        // the mask is then possible only if the new effect has replaced the old one.
        ASSERT_TRUE(Effects().SetShader(NShader_AlphaMask::Create(s, m, c.apply_type), nullptr));
        host.Step();
        host.Draw();
        host.SaveFrame(c.apply_type == 0 ? "alpha_mask_multiply" : "alpha_mask_inverse", 0, 0, 32, 32);
        // Column 11 is the mask's own column 3, in the opaque half; column 20 below is its column
        // 12, in the clear half.
        ExpectRgba(host.Pixel(11, 16), c.opaque_half);
        ExpectRgba(host.Pixel(20, 16), c.clear_half);
        ExpectRgba(host.Pixel(3, 3), c.outside);
        ExpectRgba(host.Pixel(28, 28), c.outside);
    }

    // The effect ends with its mask, and the sprite draws whole.
    m->Destroy();
    // The fixture still owns m, so the effect cannot end by an expired pointer; it has to notice
    // the destruction during this step.
    host.Step();
    EXPECT_TRUE(Effects().GetActiveShaders().empty());
    host.Draw();
    ExpectRgba(host.Pixel(3, 3), red);
    // The inverse mask had cut this pixel out, so red here shows that the effect no longer acts.
    ExpectRgba(host.Pixel(11, 16), red);
}

TEST_F(AlphaMaskEffect, AnyOtherApplyTypeIsInverseAndEveryEffectSharesItsVariantsProgram)
{
    // 5 is neither of the two known types. It picks the inverse program, yet the save below still
    // writes 5 and not 1.
    const std::shared_ptr<NShader> first = NShader_AlphaMask::Create(s, m, 5);
    const std::shared_ptr<NShader> second = NShader_AlphaMask::Create(s, m, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetName(), L"vn_alphaMask_inverse");
    // Compares program pointers: both inverse effects use one object, and the multiply effect on
    // the next line uses another.
    EXPECT_EQ(first->GetImpl(), second->GetImpl());
    EXPECT_NE(first->GetImpl(), NShader_AlphaMask::Create(s, m, 0)->GetImpl());

    pugi::xml_document doc;
    pugi::xml_node parent = doc.append_child("CShaderCtrl");
    ASSERT_TRUE(first->SaveObjToData(parent));
    // The const applies to the handle and not to the element, so the set_value calls below do
    // change the document.
    const pugi::xml_node saved = parent.first_child();
    EXPECT_STREQ(saved.name(), "NShader_AlphaMask");
    EXPECT_STREQ(saved.attribute("_name").value(), "vn_alphaMask_inverse");
    EXPECT_STREQ(saved.attribute("mask_name").value(), "m");
    EXPECT_EQ(saved.attribute("apply_type").as_int(), 5);

    // A saved multiply mask loads as one whatever its apply type, and finds its mask by name.
    saved.attribute("_name").set_value("vn_alphaMask");
    saved.attribute("apply_type").set_value(1);
    const std::unique_ptr<NShader> restored = NShader::CreateFromData(saved);
    ASSERT_TRUE(restored);
    // The name asks for multiply and the apply type for inverse; getting the multiply program
    // shows that the name decides.
    EXPECT_EQ(restored->GetImpl(), NShader_AlphaMask::Create(s, m, 0)->GetImpl());
    EXPECT_FALSE(restored->Update(2.0));
    EXPECT_EQ(static_cast<NShader_AlphaMask&>(*restored).GetMaskObj(), m);
}

TEST_F(AlphaMaskEffect, ATargetThatIsNoSpriteGetsNoEffect)
{
    ASSERT_EQ(host.Run(L"empty e 0 0 0"), CommandResult::success);
    // Drops what creating the object logged, so the count below concerns the effect alone.
    host.ClearLog();
    EXPECT_FALSE(NShader_AlphaMask::Create(EffectsHost::Obj(L"e"), m, 0));
    EXPECT_EQ(host.LogCount("(error) NShader_AlphaMask cannot apply to target: e"), 1) << host.Log();
}

}  // namespace
}  // namespace zav
