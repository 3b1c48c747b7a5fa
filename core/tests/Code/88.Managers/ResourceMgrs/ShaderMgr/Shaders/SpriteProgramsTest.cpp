// The sprite and glyph programs and the mask block they share, judged by the pixels they draw.
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "ShaderPixels.h"
#include "Support/GlContext.h"
#include "Code/88.Managers/RenderMgr/BlendMode.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpritePlainImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00_SpriteAnimationImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_GlyphImpl.h"

using namespace zav;
using zav::Test::Rgba;

namespace {

// Opaque primaries: mixing up two frames or channels changes a component by 255, far beyond the
// tolerances used here.
constexpr Rgba Red{255, 0, 0, 255};
constexpr Rgba Blue{0, 0, 255, 255};
constexpr Rgba Green{0, 255, 0, 255};

class SpritePrograms : public zav::Test::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // Overwrite: what a program writes is what the test reads.
        Gfx::Renderer::disable(Gfx::Renderer::Feature::Blending);
    }
};

// A new render target binds its texture to the active unit: tests bind their inputs after making it.
void ExpectAll(zav::Test::RenderTarget& target, const Rgba& expected, int tolerance = 2)
{
    // The target is read back once and then compared. Index i counts from the bottom left, row by
    // row.
    const std::vector<Rgba> pixels = zav::Test::Pixels(target);
    for (std::size_t i = 0; i != pixels.size(); ++i)
        EXPECT_TRUE(zav::Test::Near(pixels[i], expected, tolerance)) << "pixel " << i << ": " << pixels[i];
}

}  // namespace

TEST_F(SpritePrograms, CrossFadeCompositesNextOverFirst)
{
    NShader_SpriteAnimationImpl program;
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    // The next frame, weighted by t, lies over the first, weighted by 1 - t. Half way between
    // opaque frames, next has alpha 0.5 and first 0.5 * (1 - 0.5) = 0.25, together 0.75. Blue is
    // 0.5 / 0.75 = 170 and red 0.25 / 0.75 = 85. The alpha of 0.75 would let the background
    // through in mid-fade, so near-equal alphas keep the next frame's. With a next alpha of 0,
    // only the first at 0.5 is left: full red, alpha 128.
    struct Case {
        const char* name;
        Rgba first, next;
        float t;
        Rgba expected;
    } cases[] = {
        {"start shows the first frame", Red, Blue, 0.0f, Red},
        {"half way", Red, Blue, 0.5f, {85, 0, 170, 255}},
        {"end shows the next frame", Red, Blue, 1.0f, Blue},
        // alphas 1.0 and 0.98: the mix keeps the next frame's alpha instead of 0.745
        {"near-equal alphas keep the next alpha", Red, {0, 0, 255, 250}, 0.5f, {87, 0, 168, 250}},
        {"distant alphas are composited", Red, {0, 0, 255, 0}, 0.5f, {255, 0, 0, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gfx::Texture2D first = zav::Test::MakeSolidTexture(c.first);
        Gfx::Texture2D next = zav::Test::MakeSolidTexture(c.next);
        // Made after the textures and before the binding below, which would otherwise be replaced
        // by the target's own texture.
        zav::Test::RenderTarget target({4, 4});
        program.bindTextureFirst(first).bindTextureNext(next).setTimePassedFraction(c.t);
        program.draw(quad);
        ExpectAll(target, c.expected);
    }
}

TEST_F(SpritePrograms, RuleImageWipesWhereItsRedIsAtMostT)
{
    NShader_SpriteAnimationImpl program;
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    Gfx::Texture2D first = zav::Test::MakeSolidTexture(Red);
    Gfx::Texture2D next = zav::Test::MakeSolidTexture(Blue);
    // rules rising from left to right
    struct Case {
        const char* name;
        // The red values of four rule texels, one for each pixel of the target.
        std::vector<int> rule;
        // In the first case t is 127.5 of 255, so 0 and 64 have switched while 191 and 255 have
        // not. In the second, t equals the value 128 exactly, which separates "at most" from "less
        // than".
        float t;
    } cases[] = {
        {"half way: the next frame on the left half", {0, 64, 191, 255}, 0.5f},
        {"a rule value equal to t already shows the next frame", {0, 128, 170, 255}, 128.0f / 255.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rgba> rule_pixels;
        for (int red : c.rule)
            rule_pixels.push_back({red, 0, 0, 255});
        Gfx::Texture2D rule = zav::Test::MakeRgbaTexture({4, 1}, rule_pixels);
        zav::Test::RenderTarget target({4, 1});
        program.bindTextureFirst(first).bindTextureNext(next).bindAlphaTransition(rule);
        // Binding a rule is not enough; the switch makes the program read it.
        program.setUseAlphaTransition(true).setTimePassedFraction(c.t);
        program.draw(quad);
        // Exact colours, since the rule picks one frame or the other and mixes nothing at the
        // edge.
        EXPECT_EQ(zav::Test::Pixels(target), (std::vector<Rgba>{Blue, Blue, Red, Red}));
    }
    program.setUseAlphaTransition(false);
}

TEST_F(SpritePrograms, TwoTransparentFramesLeaveTheTargetUnchanged)
{
    NShader_SpriteAnimationImpl program;
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    // White with alpha 0: blending is off, so a fragment that was written at all would turn the
    // target white. Green survives only if the fragments are discarded.
    Gfx::Texture2D clear = zav::Test::MakeSolidTexture({255, 255, 255, 0});
    zav::Test::RenderTarget target({2, 2});
    zav::Test::Fill(target, Green);
    program.bindTextureFirst(clear).bindTextureNext(clear).setTimePassedFraction(0.5f);
    program.draw(quad);
    ExpectAll(target, Green, 0);
}

TEST_F(SpritePrograms, SpriteColourAndFrameMatricesApply)
{
    NShader_SpriteAnimationImpl program;
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    // left half red, right half blue; the frame matrix picks the right half
    Gfx::Texture2D sheet = zav::Test::MakeRgbaTexture({2, 1}, {Red, Blue});
    // Maps u to 0.5u + 0.5. glm indexes the column first, so [0][0] is the scale and [2][0] the
    // shift.
    glm::mat3 right_half(1.0f);
    right_half[0][0] = 0.5f;
    right_half[2][0] = 0.5f;
    // Pixel centres at u = 0.25 and 0.75 become 0.625 and 0.875, both in the blue texel.
    zav::Test::RenderTarget target({2, 2});
    program.bindTextureFirst(sheet).bindTextureNext(sheet).setTimePassedFraction(0.0f);
    program.setTextureMatrixFirst(right_half).setTextureMatrixNext(right_half);
    // Only alpha is halved. The output is straight, not premultiplied, so blue stays 255 beside an
    // alpha of 128.
    program.setColour({1.0f, 1.0f, 1.0f, 0.5f});
    program.draw(quad);
    ExpectAll(target, {0, 0, 255, 128});
    program.setTextureMatrixFirst(glm::mat3(1.0f)).setTextureMatrixNext(glm::mat3(1.0f)).setColour(glm::vec4(1.0f));
}

// A frame with no transition and no mask draws with the one-texture program: the same pixels as
// the sprite program fading the frame into itself, whatever the colour, progress and blending.
TEST_F(SpritePrograms, ThePlainProgramDrawsWhatTheSpriteProgramDrawsForAnUnchangingFrame)
{
    NShader_SpriteAnimationImpl sprite;
    NShader_SpritePlainImpl plain;
    // Both must link before their pixels are compared; two programs that draw nothing would agree
    // as well.
    ASSERT_TRUE(sprite.isLinked() && plain.isLinked());
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    // Opaque, half and nearly transparent texels, straight and premultiplied, around the alpha
    // below which the fade drops a pixel (2 of 255 is dropped, 3 is kept).
    const std::vector<Rgba> texels{
        {255, 0, 0, 255}, {20, 200, 90, 255}, {255, 255, 255, 128}, {0, 0, 255, 64},
        {64, 32, 0, 64},  {200, 100, 50, 3},  {200, 100, 50, 2},    {90, 90, 90, 0},
    };
    // Eight texels for the eight pixels of the targets below, with nearest filtering: each pixel
    // tests one texel, and the index in a failure message names it.
    Gfx::Texture2D frame = zav::Test::MakeRgbaTexture({4, 2}, texels);
    using namespace NBlendGL;
    // The source factor ONE takes the colour without weighting it by alpha, so colour written by
    // nearly clear pixels shows here, where alpha blending would hide it.
    const BlendMode premultiplied{ONE, ONE_MINUS_SRC_ALPHA, FUNC_ADD, ONE, ONE_MINUS_SRC_ALPHA, FUNC_ADD};
    struct Blend {
        const wchar_t* name;
        BlendMode mode;
    };
    std::vector<Blend> blends{{L"premultiplied", premultiplied}};
    for (const BlendPreset& preset : BlendPresets())
        blends.push_back({preset.name.data(), preset.mode});
    // The last colour brings even an opaque texel down to an alpha of about 5 of 255, so faint
    // results are covered for all texels.
    const glm::vec4 colours[] = {glm::vec4(1.0f), {1.0f, 0.5f, 0.25f, 1.0f}, {0.3f, 0.9f, 1.0f, 0.5f},
                                 {1.0f, 1.0f, 1.0f, 0.02f}};
    // Three different channel values, so that an error in any one of them can be told from the
    // others.
    const Rgba beneath{40, 120, 200, 255};
    // Unlike the rest of the fixture, this test needs blending: the two programs have to agree in
    // what reaches the target, not only in what they write.
    Gfx::Renderer::enable(Gfx::Renderer::Feature::Blending);
    for (const Blend& blend : blends) {
        for (const glm::vec4& colour : colours) {
            for (const float t : {0.0f, 0.37f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << blend.name << " colour " << colour.r << "," << colour.g << ","
                                                << colour.b << "," << colour.a << " t " << t);
                zav::Test::RenderTarget three({4, 2});
                zav::Test::Fill(three, beneath);
                // The cache is invalidated before the mode is applied, so the draws do not lean on
                // a mode remembered from an earlier round.
                CRenderMgr::InvalidateBlendCache();
                CRenderMgr::ApplyBlendMode(blend.mode);
                // Both inputs are the same frame and the rule is switched off: the fade of a frame
                // into itself that the plain program stands in for.
                sprite.bindTextureFirst(frame).bindTextureNext(frame).setUseAlphaTransition(false);
                sprite.setTimePassedFraction(t).setColour(colour);
                sprite.draw(quad);
                // The blend mode is not applied again, so both draws blend in the same mode over
                // the same background.
                zav::Test::RenderTarget one({4, 2});
                zav::Test::Fill(one, beneath);
                plain.bindTextureFirst(frame).setTimePassedFraction(t).setColour(colour);
                plain.draw(quad);
                const std::vector<Rgba> expected = zav::Test::Pixels(three);
                const std::vector<Rgba> actual = zav::Test::Pixels(one);
                // One step of difference is allowed, because the fade multiplies and divides where
                // the plain program need not, and may round differently.
                for (std::size_t i = 0; i != expected.size(); ++i)
                    EXPECT_TRUE(zav::Test::Near(actual[i], expected[i], 1))
                        << "texel " << i << ": " << actual[i] << " against " << expected[i];
            }
        }
    }
    CRenderMgr::InvalidateBlendCache();
    Gfx::Renderer::disable(Gfx::Renderer::Feature::Blending);
}

// At progress 0 and 1 the settled forms of the plain program leave out the fade's arithmetic, and
// in opaque white the colour too: they must drop and blend exactly the pixels the full form does.
// The frame is magnified with linear filtering, so alphas between 0 and 3 of 255 reach the test
// for nearly transparent pixels.
TEST_F(SpritePrograms, TheSettledPlainFormsDrawExactlyWhatTheFullFormDraws)
{
    using Form = NShader_SpritePlainImpl::Form;
    // The form is fixed when the program is built, so each one compared here is a program of its
    // own.
    NShader_SpritePlainImpl full(Form::anyProgress);
    NShader_SpritePlainImpl settled(Form::settled);
    NShader_SpritePlainImpl white(Form::settledWhite);
    ASSERT_TRUE(full.isLinked() && settled.isLinked() && white.isLinked());
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    // Alphas 0, 3 and 2 lie side by side in the bottom row, so filtering passes through the drop
    // limit in small steps: midway between the first two the sample has alpha 1.5 of 255.
    const std::vector<Rgba> texels{
        {200, 100, 50, 0}, {200, 100, 50, 3},  {200, 100, 50, 2}, {20, 200, 90, 255},
        {255, 255, 255, 128}, {90, 90, 90, 0}, {0, 0, 255, 64},   {64, 32, 0, 1},
    };
    Gfx::Texture2D frame = zav::Test::MakeRgbaTexture({4, 2}, texels);
    // Replaces the nearest filtering that MakeRgbaTexture sets.
    frame.setMagnificationFilter(Gfx::SamplerFilter::Linear).setMinificationFilter(Gfx::SamplerFilter::Linear);
    const Rgba beneath{40, 120, 200, 255};
    Gfx::Renderer::enable(Gfx::Renderer::Feature::Blending);
    // The form FormFor has to choose for a progress and colour. Only exactly 0 and 1 are settled:
    // 1e-6 still needs the full form. White counts as such only when opaque, so alpha 0.02 takes
    // the form that applies the colour.
    struct Case {
        float t;
        glm::vec4 colour;
        Form form;
    } cases[] = {
        {0.0f, glm::vec4(1.0f), Form::settledWhite},
        {1.0f, glm::vec4(1.0f), Form::settledWhite},
        {0.0f, {1.0f, 0.5f, 0.25f, 1.0f}, Form::settled},
        {1.0f, {0.3f, 0.9f, 1.0f, 0.5f}, Form::settled},
        {1.0f, {1.0f, 1.0f, 1.0f, 0.02f}, Form::settled},
        {0.5f, glm::vec4(1.0f), Form::anyProgress},
        {1e-6f, glm::vec4(1.0f), Form::anyProgress},
    };
    for (const BlendPreset& preset : BlendPresets()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << preset.name.data() << " t " << c.t << " colour " << c.colour.r << ","
                                            << c.colour.g << "," << c.colour.b << "," << c.colour.a);
            const Form form = NShader_SpritePlainImpl::FormFor(c.t, c.colour);
            EXPECT_EQ(form, c.form);
            // The full form would be compared with itself, so for these rows only the choice is
            // checked.
            if (form == Form::anyProgress)
                continue;
            CRenderMgr::InvalidateBlendCache();
            CRenderMgr::ApplyBlendMode(preset.mode);
            // A frame of 4 x 2 texels on 32 x 8 pixels is magnified 8 times across and 4 times
            // upwards, which puts many samples between texels.
            zav::Test::RenderTarget expected_target({32, 8});
            zav::Test::Fill(expected_target, beneath);
            full.bindTextureFirst(frame).setTimePassedFraction(c.t).setColour(c.colour);
            full.draw(quad);
            zav::Test::RenderTarget actual_target({32, 8});
            zav::Test::Fill(actual_target, beneath);
            // Draws with the form FormFor returned, so the choice and the form's pixels are tested
            // together.
            NShader_SpritePlainImpl& program = form == Form::settledWhite ? white : settled;
            program.bindTextureFirst(frame).setTimePassedFraction(c.t).setColour(c.colour);
            program.draw(quad);
            // No tolerance: at progress 0 or 1 leaving out the arithmetic must not change even the
            // rounding.
            EXPECT_EQ(zav::Test::Pixels(actual_target), zav::Test::Pixels(expected_target));
        }
    }
    CRenderMgr::InvalidateBlendCache();
    Gfx::Renderer::disable(Gfx::Renderer::Feature::Blending);
}

// Where DropChangesNothing says so, the forms that drop no pixel draw what the settled forms draw: a
// frame without alphas of at most 0.01 magnified with linear filtering in every blending, and one
// whose only such texels are clear (with colour in them) drawn texel for pixel in alpha blending.
TEST_F(SpritePrograms, TheEveryPixelFormsDrawWhatTheSettledFormsDrawWhereTheDropChangesNothing)
{
    using Form = NShader_SpritePlainImpl::Form;
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    const Rgba beneath{40, 120, 200, 255};
    // The lowest alpha is 3 of 255, just above 0.01 (2.55). Linear filtering yields values between
    // its neighbours, so no sample can fall to the limit and the drop has nothing to remove.
    Gfx::Texture2D noClear = zav::Test::MakeRgbaTexture(
        {4, 2}, {{200, 100, 50, 3}, {20, 200, 90, 255}, {255, 255, 255, 128}, {0, 0, 255, 64},
                 {64, 32, 0, 4}, {90, 90, 90, 255}, {10, 250, 10, 30}, {200, 0, 200, 3}});
    noClear.setMagnificationFilter(Gfx::SamplerFilter::Linear).setMinificationFilter(Gfx::SamplerFilter::Linear);
    // Alphas are 0 or at least 3, but only at the texels themselves: midway between the 3 and the
    // 0 next to it a sample would have 1.5 and be dropped. This frame therefore depends on being
    // drawn texel for pixel.
    Gfx::Texture2D clearOrSeen = zav::Test::MakeRgbaTexture(
        {4, 2}, {{200, 100, 50, 0}, {20, 200, 90, 255}, {255, 255, 255, 0}, {0, 0, 255, 64},
                 {64, 32, 0, 3}, {90, 90, 90, 0}, {10, 250, 10, 255}, {200, 0, 200, 0}});
    clearOrSeen.setMagnificationFilter(Gfx::SamplerFilter::Linear).setMinificationFilter(Gfx::SamplerFilter::Linear);
    struct Case {
        const char* label;
        Gfx::Texture2D* frame;
        // 32 x 8 magnifies the frame, while 4 x 2 puts pixel centres on texel centres, where even
        // linear filtering returns the texel unmixed.
        glm::ivec2 target;
        bool everyBlending;
    } cases[] = {
        {"no clear texel, magnified", &noClear, {32, 8}, true},
        {"clear texels, texel for pixel", &clearOrSeen, {4, 2}, false},
    };
    Gfx::Renderer::enable(Gfx::Renderer::Feature::Blending);
    for (const Case& c : cases) {
        for (const BlendPreset& preset : BlendPresets()) {
            // A clear texel with colour in it leaves the target alone under alpha blending. A mode
            // that does not weight the source by alpha could add its colour, and then dropping the
            // pixel would make a difference.
            if (!c.everyBlending && !(preset.mode == BlendMode::BlendAlpha()))
                continue;
            for (const glm::vec4 colour : {glm::vec4(1.0f), glm::vec4(1.0f, 0.5f, 0.25f, 0.5f)}) {
                SCOPED_TRACE(testing::Message() << c.label << " " << preset.name.data() << " alpha " << colour.a);
                // White gives the settled white form and the other colour the settled one, so both
                // are compared with their every-pixel counterparts.
                const Form settled = NShader_SpritePlainImpl::FormFor(1.0f, colour);
                NShader_SpritePlainImpl drops(settled);
                NShader_SpritePlainImpl every(NShader_SpritePlainImpl::EveryPixelForm(settled));
                ASSERT_TRUE(drops.isLinked() && every.isLinked());
                std::vector<Rgba> drawn[2];
                // Round 0 draws with the form that drops pixels, round 1 with the one that keeps
                // them all; the rest of the set-up is the same.
                for (int i = 0; i != 2; ++i) {
                    NShader_SpritePlainImpl& program = i == 0 ? drops : every;
                    CRenderMgr::InvalidateBlendCache();
                    CRenderMgr::ApplyBlendMode(preset.mode);
                    zav::Test::RenderTarget target(c.target);
                    zav::Test::Fill(target, beneath);
                    // The progress is the one FormFor was asked about; a settled form holds only
                    // for 0 and 1.
                    program.bindTextureFirst(*c.frame).setTimePassedFraction(1.0f).setColour(colour);
                    program.draw(quad);
                    drawn[i] = zav::Test::Pixels(target);
                }
                // Exact equality, because where the drop changes nothing the two must not differ
                // by a single step.
                EXPECT_EQ(drawn[1], drawn[0]);
            }
        }
    }
    CRenderMgr::InvalidateBlendCache();
    Gfx::Renderer::disable(Gfx::Renderer::Feature::Blending);
}

// The unit quad's matrix onto a 64 x 32 viewport, texel for pixel unless scaled, moved or turned.
TEST_F(SpritePrograms, TheDropChangesNothingOnlyWhereNoSampleCanTakeAFaintAlpha)
{
    const CoreMath::Range2Di viewport({0, 0}, {64, 32});
    // Turns pixel positions into clip space, so the origins and sizes in the rows below can be
    // read as pixels of the viewport.
    const glm::mat4 pixels = glm::ortho(0.0f, 64.0f, 0.0f, 32.0f);
    // Applied from right to left: the unit quad is scaled to `size`, turned about its own origin
    // corner and then moved to `origin`. Another order would also scale or turn the offset.
    const auto at = [&](glm::vec2 origin, glm::vec2 size, float turn = 0.0f) {
        return pixels * glm::translate(glm::mat4(1.0f), glm::vec3(origin, 0.0f)) *
               glm::rotate(glm::mat4(1.0f), turn, glm::vec3(0.0f, 0.0f, 1.0f)) *
               glm::scale(glm::mat4(1.0f), glm::vec3(size, 1.0f));
    };
    // Without faint or clear texels the answer is yes for any placement and blending, as the first
    // row shows with a turned, scaled quad. With clear texels all the other conditions have to
    // hold, and the rows after the positive ones break them one at a time.
    struct Row {
        const char* label;
        // noFaint: no texel has an alpha that is above 0 yet low enough to be dropped. noClear: no
        // texel has alpha 0.
        bool noFaint, noClear;
        glm::mat4 matrix;
        // The frame's size and its corner in the sheet, both in texels. A corner at 0.5 puts the
        // samples between texels although the quad itself lies on whole pixels.
        glm::vec2 texels, frameOrigin;
        // Whether the blending leaves the target as it was under a source of alpha 0.
        bool keepsBeneath;
        bool changesNothing;
    } rows[] = {
        {"no clear texel, anywhere", true, true, at({3.3f, 1.7f}, {50.0f, 9.0f}, 0.4f), {8, 4}, {0, 0}, false, true},
        {"a faint texel", false, false, at({3, 1}, {8, 4}), {8, 4}, {0, 0}, true, false},
        {"clear texels, texel for pixel", true, false, at({3, 1}, {8, 4}), {8, 4}, {0, 0}, true, true},
        {"flipped", true, false, at({3, 5}, {8, -4}), {8, 4}, {0, 0}, true, true},
        {"a frame of a sheet", true, false, at({3, 1}, {8, 4}), {8, 4}, {16, 4}, true, true},
        {"blending that changes beneath", true, false, at({3, 1}, {8, 4}), {8, 4}, {0, 0}, false, false},
        {"half a pixel off", true, false, at({3.5f, 1}, {8, 4}), {8, 4}, {0, 0}, true, false},
        {"scaled", true, false, at({3, 1}, {16, 8}), {8, 4}, {0, 0}, true, false},
        {"turned", true, false, at({3, 1}, {8, 4}, 1.5707964f), {8, 4}, {0, 0}, true, false},
        {"frame between texels", true, false, at({3, 1}, {8, 4}), {8, 4}, {0.5f, 0}, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The flipped row starts at y = 5 with height -4 and so covers y 1 to 5, the same pixels
        // as the upright rows; mirroring keeps samples on texel centres. A quarter turn is refused
        // all the same.
        EXPECT_EQ(NShader_SpritePlainImpl::DropChangesNothing(row.noFaint, row.noClear, row.matrix, row.texels,
                                                              row.frameOrigin, viewport, row.keepsBeneath),
                  row.changesNothing);
    }
}

TEST_F(SpritePrograms, GlyphGradientRunsAlongV)
{
    NShader_GlyphImpl program;
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    // One texel of full coverage, so the glyph fills the quad and only the gradient decides the
    // colour.
    Gfx::Texture2D coverage = zav::Test::MakeR8Texture({1, 1}, {255});
    program.bindFontTexture(coverage);
    program.setColour1({0.0f, 0.0f, 1.0f, 1.0f}).setColour({1.0f, 0.0f, 0.0f, 1.0f});

    zav::Test::RenderTarget solid({1, 4});
    // Bound again, because making the target put its own texture on the active unit.
    program.bindFontTexture(coverage);
    // A stop of 1 holds the first colour over the whole height, so the blue of the second never
    // shows.
    program.setColour0Stop(1.0f);
    program.draw(quad);
    ExpectAll(solid, Red);

    // pixel centres at v = 1/8, 3/8, 5/8, 7/8
    zav::Test::RenderTarget gradient({1, 4});
    program.bindFontTexture(coverage);
    // A stop of 0 starts the ramp at v = 0: red falls as 1 - v while blue rises as v.
    program.setColour0Stop(0.0f);
    program.draw(quad);
    EXPECT_EQ(zav::Test::Pixels(gradient).size(), 4u);
    const std::vector<Rgba> pixels = zav::Test::Pixels(gradient);
    for (int row = 0; row != 4; ++row) {
        const float v = (row + 0.5f) / 4.0f;
        // Adding 0.5 before the cast rounds to the nearest step. In the bottom row v is 0.125, so
        // red is 223 and blue 32.
        const Rgba expected{static_cast<int>(255 * (1 - v) + 0.5f), 0, static_cast<int>(255 * v + 0.5f), 255};
        EXPECT_TRUE(zav::Test::Near(pixels[static_cast<std::size_t>(row)], expected, 2))
            << "row " << row << ": " << pixels[static_cast<std::size_t>(row)];
    }
}

TEST_F(SpritePrograms, GlyphCoverageScalesAlphaAndZeroIsDiscarded)
{
    NShader_GlyphImpl program;
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    Gfx::Texture2D coverage = zav::Test::MakeR8Texture({2, 1}, {0, 128});
    zav::Test::RenderTarget target({2, 1});
    // Green marks pixels that were not written: with blending off, a fragment of zero coverage
    // that was kept would replace it with white of alpha 0.
    zav::Test::Fill(target, Green);
    program.bindFontTexture(coverage).setColour0Stop(1.0f).setColour(glm::vec4(1.0f));
    program.draw(quad);
    EXPECT_EQ(zav::Test::Pixels(target)[0], Green);
    // Coverage goes into alpha alone; the colour is not darkened by it.
    EXPECT_TRUE(zav::Test::Near(zav::Test::Pixels(target)[1], {255, 255, 255, 128}, 2));
}

TEST_F(SpritePrograms, GlyphInnerTextureBlendsOverTheGlyph)
{
    NShader_GlyphImpl program;
    Gfx::Texture2D coverage = zav::Test::MakeR8Texture({1, 1}, {255});
    // inner coverage: 0 on the left, full on the right
    Gfx::Texture2D inner = zav::Test::MakeR8Texture({2, 1}, {0, 255});
    program.bindFontTexture(coverage).bindTextureInner(inner);
    program.setColour0Stop(1.0f).setColour({1.0f, 0.0f, 0.0f, 1.0f});
    program.setUseTextureInner(true);
    // With its stop at 1 the inner gradient is blue throughout, and the white at its end stays out
    // of sight.
    program.setTextureInnerGradient({0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, glm::vec4(1.0f));
    struct Case {
        const char* name;
        // The ranges stretch part of the glyph's coordinates over the inner texture. From 0 to 1,
        // u = 0.75 falls on the right texel with full coverage and 0.25 on the left with none.
        // From 0 to 0.5, u = 0.75 becomes 1.5, outside the texture, and the glyph stays red. With
        // equal ends coordinate 0 reads the left texel, so red again.
        glm::vec2 u_range, v_range;
        float u, v;
        Rgba expected;
    } cases[] = {
        {"inner coverage full", {0.0f, 1.0f}, {0.0f, 1.0f}, 0.75f, 0.5f, Blue},
        {"inner coverage zero keeps the glyph", {0.0f, 1.0f}, {0.0f, 1.0f}, 0.25f, 0.5f, Red},
        {"outside the range keeps the glyph", {0.0f, 0.5f}, {0.0f, 1.0f}, 0.75f, 0.5f, Red},
        // equal ends: the inner coordinate is 0, not a division by zero
        {"a range with equal ends", {0.5f, 0.5f}, {0.5f, 0.5f}, 0.5f, 0.5f, Red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program.setTextureInnerRange(c.u_range, c.v_range);
        const Gfx::Mesh quad = zav::Test::ConstantTexCoordQuad(c.u, c.v);
        zav::Test::RenderTarget target({1, 1});
        // Both inputs are bound again after the new target, as its texture may have taken the
        // place of one.
        program.bindFontTexture(coverage).bindTextureInner(inner);
        program.draw(quad);
        EXPECT_TRUE(zav::Test::Near(zav::Test::Pixels(target)[0], c.expected, 2)) << zav::Test::Pixels(target)[0];
    }
}

// A mask picture whose pixel square covers the target's left half (target 4 x 4 pixels, the mask
// 2 x 4, placed at the origin): the placement matrices are plain pixel maps.
class MaskBlock : public SpritePrograms {
protected:
    static ShaderMaskUniforms::Values LeftHalf(int mode, float mask_alpha)
    {
        // Fields not set here keep their defaults, the placement at the origin among them.
        ShaderMaskUniforms::Values values;
        values.mode = mode;
        // Two of four pixels across and the full height: pixel centres at x = 0.5 and 1.5 are
        // inside, 2.5 and 3.5 outside.
        values.mask_size = {2.0f, 4.0f};
        values.target_size = {4.0f, 4.0f};
        values.mask_alpha = mask_alpha;
        return values;
    }
};

TEST_F(MaskBlock, MultiplyAndInverseMasks)
{
    NShader_SpriteAnimationImpl program;
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    Gfx::Texture2D red = zav::Test::MakeSolidTexture(Red);
    // Only the mask's alpha counts. Its colour is black, so a program that multiplied colours
    // would darken the red.
    Gfx::Texture2D mask = zav::Test::MakeSolidTexture({0, 0, 0, 128});
    program.bindTextureFirst(red).bindTextureNext(red).setTimePassedFraction(0.0f);
    // Mode 1 multiplies alpha by the mask's: 128 of 255, or 64 when the mask object is half
    // transparent. Mode 2 multiplies by one minus it, which leaves 127. Outside the picture the
    // mask counts as 0: multiplying gives clear white, which is written rather than discarded, and
    // the inverse leaves the sprite whole.
    struct Case {
        const char* name;
        int mode;
        float mask_alpha;
        Rgba inside, outside;
    } cases[] = {
        {"multiply", 1, 1.0f, {255, 0, 0, 128}, {255, 255, 255, 0}},
        {"multiply, half-transparent mask object", 1, 0.5f, {255, 0, 0, 64}, {255, 255, 255, 0}},
        {"inverse", 2, 1.0f, {255, 0, 0, 127}, Red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zav::Test::RenderTarget target({4, 4});
        program.bindTextureFirst(red).bindTextureNext(red);
        // Set takes the mask texture along with the values, so it also comes after the new target
        // and before the draw.
        program.GetMaskUniforms().Set(program, LeftHalf(c.mode, c.mask_alpha), mask);
        program.draw(quad);
        const std::vector<Rgba> pixels = zav::Test::Pixels(target);
        for (int y = 0; y != 4; ++y)
            for (int x = 0; x != 4; ++x) {
                // Pixels are stored row by row, so pixel (x, y) is at y * 4 + x.
                const Rgba& pixel = pixels[static_cast<std::size_t>(y * 4 + x)];
                EXPECT_TRUE(zav::Test::Near(pixel, x < 2 ? c.inside : c.outside, 2)) << x << "," << y << ": " << pixel;
            }
    }
    program.GetMaskUniforms().Disable(program);
}

TEST_F(MaskBlock, GlyphMaskCountsVUpwards)
{
    NShader_GlyphImpl program;
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    Gfx::Texture2D coverage = zav::Test::MakeR8Texture({1, 1}, {255});
    Gfx::Texture2D mask = zav::Test::MakeSolidTexture({0, 0, 0, 255});
    program.bindFontTexture(coverage).setColour0Stop(1.0f).setColour(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    // the mask's square covers local y from 0 to 2: the glyph's bottom rows (v from 0)
    ShaderMaskUniforms::Values values;
    values.mode = 1;
    // Full width and half the height. If v were counted from the top, the square would cover the
    // upper rows and both checks below would fail.
    values.mask_size = {4.0f, 2.0f};
    values.target_size = {4.0f, 4.0f};
    zav::Test::RenderTarget target({4, 4});
    program.bindFontTexture(coverage);
    program.GetMaskUniforms().Set(program, values, mask);
    program.draw(quad);
    const std::vector<Rgba> pixels = zav::Test::Pixels(target);
    // The bottom left pixel lies under the opaque mask, which multiplies alpha by 1 and so leaves
    // exact red. Index 15 is the top right pixel, outside the mask.
    EXPECT_EQ(pixels[0], Red);                         // bottom row
    EXPECT_EQ(pixels[15], (Rgba{255, 255, 255, 0}));  // top row
}
