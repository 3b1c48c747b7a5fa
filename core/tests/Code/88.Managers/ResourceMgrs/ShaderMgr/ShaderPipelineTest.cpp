// The shader pipeline: a mesh drawn directly, or through a chain of effects in two temporary
// targets and then onto the render manager's current target.
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderPipeline.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00_SpriteAnimationImpl.h"
#include "Platform/Gfx/GfxTestHelpers.h"
#include "Support/ReportCapture.h"
#include "Support/GlContext.h"
#include "Support/RenderHost.h"

namespace zav {
namespace {

using Testing::ReportCapture;
using Testing::RenderHost;

// The sprite's side is half the target's, so there are always pixels beside it that must keep the
// clear colour.
constexpr int Sprite = 16;
constexpr int RenderSide = 32;
// The pictures drawn over it are mostly red, so the channels tell the cases apart: blue alone is
// untouched ground, red alone an overwrite, and red with blue an additive draw.
const CoreMath::Colour BlueClear(0, 0, 255, 255);

// An effect program that passes its input through with red scaled by a factor.
class ScaleRedProgram : public NShader_SpriteImpl {
public:
    // The factor goes into the program once, right after the build. Uniform values stay with a
    // linked program, so no later call has to set it again.
    explicit ScaleRedProgram(float factor) : NShader_SpriteImpl(L"ScaleRedProgram")
    {
        Build(FlatVertexSource(), R"(//#version 100
precision mediump float;
uniform sampler2D input_picture;
uniform float red_factor;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
void main()
{
    vec4 c = texture(input_picture, v_texCoords.xy);
    c.r *= red_factor;
    FragColor = c * v_colour;
}
)",
              __FILE__, __LINE__);
        // Unit 0 has to match the unit that bindTexture uses below, or the sampler would read some
        // other texture.
        setUniform(uniformLocation("input_picture"), 0);
        setUniform(uniformLocation("red_factor"), factor);
    }

    // The pipeline hands over the picture made so far, and it must land on the unit the
    // constructor gave to input_picture.
    void bindTexture(Gfx::Texture2D& texture) override { texture.bind(0); }
};

// A program of an effect that is no sprite program.
class NotASpriteProgram : public NShader_AbstractImpl {
public:
    // Derives from the abstract base and builds nothing. What matters is its type, which the
    // pipeline has to recognise and refuse before drawing with it.
    NotASpriteProgram() : NShader_AbstractImpl(L"NotASpriteProgram") {}
};

// Counts how often the pipeline asks for the shader variables: 1 means the effect took part in the
// draw, 0 that it was skipped.
class CountingEffect : public NShader {
public:
    explicit CountingEffect(std::shared_ptr<NShader_AbstractImpl> program) : NShader(L"fx", std::move(program)) {}
    // Sets no uniforms, since the programs used here got theirs at construction.
    void UpdateShaderVars() override { ++updates; }
    int updates = 0;
};

// What the caller's draw saw.
struct DrawSeen {
    // The start values match nothing that is expected later: GL_ZERO is 0, so -1 in a blend field
    // shows that the draw callback never ran.
    int calls = 0;
    glm::mat4 matrix{0.0f};
    GLint blend_src_rgb = -1;
    GLint blend_dst_rgb = -1;
    GLint framebuffer = -1;
    bool depth_mask = false;
};

// A 32 x 32 render size; the caller draws a 16 x 16 sprite of one texture with the sprite program.
class ShaderPipelineTest : public Test::GlTest {
protected:
    // The order follows the dependencies: the context first, then the render host and the
    // managers, and last the sprite program, which compiles at construction.
    void SetUp() override
    {
        GlTest::SetUp();
        host.emplace(CoreMath::Vector2i{RenderSide, RenderSide});
        CShaderMgr::Create();
        CBufferMgr::Create();
        program.emplace();
    }
    // Releases the program and the picture while the context is alive, then the managers and the
    // host. The blend mode is put back because the tests leave GL with other factors.
    void TearDown() override
    {
        program.reset();
        picture.reset();
        CBufferMgr::Destroy();
        CShaderMgr::Destroy();
        CRenderMgr::ApplyBlendMode(BlendMode::BlendAlpha());
        host.reset();
        GlTest::TearDown();
    }

    RenderBuffer& Main() { return *host->Render().GetBufferMain(); }

    // Rows are given bottom first, as GL stores them, so the last row of the list is the top of
    // the picture. Nearest filtering keeps texel values unmixed, which the exact comparisons rely
    // on.
    void SetPicture(glm::ivec2 size, const std::vector<zav::Test::Rgba>& bottom_first)
    {
        picture = std::make_unique<Gfx::Texture2D>();
        picture->setStorage(1, Gfx::TextureFormat::RGBA8, size)
            .setSubImage(0, {0, 0}, zav::Test::RgbaImage(size, bottom_first))
            .setMagnificationFilter(Gfx::SamplerFilter::Nearest)
            .setMinificationFilter(Gfx::SamplerFilter::Nearest);
    }
    // A single texel stretched over the sprite gives one flat colour.
    void SetPicture(const zav::Test::Rgba& colour) { SetPicture({1, 1}, {colour}); }

    // The sprite at (x, y) of the main target, cleared to blue first.
    void DrawSprite(const std::vector<NShader*>& effects, const BlendMode& blend, float x = 0.0f, float y = 0.0f,
                    CoreMath::Vector2i size = {Sprite, Sprite}, uint8_t depth_mode = 2)
    {
        // Leaves the main target bound, which makes it the current target that the pipeline
        // finally draws onto.
        Main().BindAndClear(BlueClear);
        // Records the GL state before it draws, so the test sees what the pipeline had set at the
        // moment of the call. It must draw with the matrix it is given, because that differs
        // between the main target and a temporary one.
        const auto draw = [this](Gfx::Mesh& mesh, const glm::mat4& matrix) {
            ++seen.calls;
            seen.matrix = matrix;
            glGetIntegerv(GL_BLEND_SRC_RGB, &seen.blend_src_rgb);
            glGetIntegerv(GL_BLEND_DST_RGB, &seen.blend_dst_rgb);
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &seen.framebuffer);
            seen.depth_mask = host->Render().GetDepthMaskFlag();
            // The same picture fills both frame slots and the fraction is 0, so the animation
            // program has no second frame to mix in.
            program->bindTextureFirst(*picture).bindTextureNext(*picture).setTimePassedFraction(0.0f);
            program->setTransformationProjectionMatrix(matrix);
            program->draw(mesh);
        };
        // The position goes into the projection and the scale into the transformation. The
        // pipeline can then swap the projection for a temporary target's and still draw the sprite
        // at the right size.
        const glm::mat4 projection = glm::translate(Main().GetPixelProjection(), glm::vec3(x, y, 0.0f));
        // Always 16 x 16, whatever the size argument says; that argument reaches the pipeline
        // alone and sets the size of the temporary targets.
        const glm::mat4 transformation = glm::scale(glm::mat4(1.0f), glm::vec3(Sprite, Sprite, 1.0f));
        ShaderPipeline::Render_Texture(draw, *CBufferMgr::GetInstance().GetSharedQuadMesh(), size, projection,
                                       transformation, effects, depth_mode, blend);
    }

    // Row by row from y = 0, so pixel (x, y) has index y * 32 + x: (5, 1) is at 37.
    std::vector<glm::ivec4> MainPixels()
    {
        std::vector<glm::ivec4> pixels;
        for (int y = 0; y != RenderSide; ++y)
            for (int x = 0; x != RenderSide; ++x)
                pixels.push_back(RenderHost::TargetPixel(Main(), x, y));
        return pixels;
    }

    // Asks GL itself and not the render manager, so a target that is recorded as bound but is not
    // would show up.
    static GLint BoundDrawFramebuffer()
    {
        GLint framebuffer = -1;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        return framebuffer;
    }

    // Allows 2 steps per channel for rounding: half of 255 is 127.5, which may be stored as 127 or
    // 128.
    static void ExpectNear(const glm::ivec4& actual, const glm::ivec4& expected)
    {
        for (int i = 0; i != 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], 2) << "channel " << i << " of (" << actual.r << ", " << actual.g
                                                   << ", " << actual.b << ", " << actual.a << ")";
    }

    // Optional, because host and program cannot be constructed before SetUp has made the context
    // and must be gone before TearDown ends it.
    std::optional<RenderHost> host;
    std::optional<NShader_SpriteAnimationImpl> program;
    std::unique_ptr<Gfx::Texture2D> picture;
    DrawSeen seen;
};

TEST_F(ShaderPipelineTest, WithoutEffectsTheCallerDrawsOnceWithTheDestinationsModes)
{
    SetPicture({255, 0, 0, 255});
    // Bound here just to learn its framebuffer number, which is compared with the one seen inside
    // the draw.
    Main().Bind();
    const GLint main_framebuffer = BoundDrawFramebuffer();
    const BlendMode add = *FindBlendPreset(L"BlendAdd");
    DrawSprite({}, add, 4.0f, 2.0f, {Sprite, Sprite}, 1);

    EXPECT_EQ(seen.calls, 1);
    // Without effects the caller's two matrices arrive multiplied and otherwise unchanged,
    // position included.
    EXPECT_EQ(seen.matrix, glm::scale(glm::translate(Main().GetPixelProjection(), glm::vec3(4.0f, 2.0f, 0.0f)),
                                      glm::vec3(Sprite, Sprite, 1.0f)));
    EXPECT_EQ(seen.blend_src_rgb, static_cast<GLint>(add.rgbSrcFactor));
    EXPECT_EQ(seen.blend_dst_rgb, static_cast<GLint>(add.rgbDstFactor));
    EXPECT_EQ(seen.framebuffer, main_framebuffer);
    EXPECT_TRUE(seen.depth_mask);
    // additive onto blue
    ExpectNear(RenderHost::TargetPixel(Main(), 4, 2), {255, 0, 255, 255});
    // One pixel left of the sprite's edge at x = 4, so a sprite placed one pixel off would be
    // noticed.
    ExpectNear(RenderHost::TargetPixel(Main(), 3, 2), {0, 0, 255, 255});
}

TEST_F(ShaderPipelineTest, AnOpaqueSpriteThroughAPassThroughEffectEqualsTheDirectDraw)
{
    std::vector<zav::Test::Rgba> pattern;
    // Red grows with x, green with y, and blue alternates like a chessboard: (1, 0) is (16, 0,
    // 255) and (2, 1) is (32, 16, 255). A picture that came back shifted, flipped or smoothed
    // would differ.
    for (int y = 0; y != Sprite; ++y)
        for (int x = 0; x != Sprite; ++x)
            pattern.push_back({x * 16, y * 16, (x + y) % 2 * 255, 255});
    SetPicture({Sprite, Sprite}, pattern);
    DrawSprite({}, BlendMode::BlendAlpha(), 8.0f, 4.0f);
    const std::vector<glm::ivec4> direct = MainPixels();

    CountingEffect pass_through(std::make_shared<ScaleRedProgram>(1.0f));
    // Same place and blend as the direct draw; a factor of 1 leaves the colours alone, so any
    // difference comes from the detour through the temporary targets.
    DrawSprite({&pass_through}, BlendMode::BlendAlpha(), 8.0f, 4.0f);
    EXPECT_EQ(pass_through.updates, 1);
    const std::vector<glm::ivec4> through = MainPixels();
    ASSERT_EQ(through.size(), direct.size());
    int differing = 0;
    // Compares exactly, without the usual tolerance. The increment sits in the condition, so all
    // differing pixels are counted but only the first five are reported.
    for (std::size_t i = 0; i != direct.size(); ++i)
        if (through[i] != direct[i] && ++differing <= 5)
            ADD_FAILURE() << "pixel (" << i % RenderSide << ", " << i / RenderSide << ")";
    EXPECT_EQ(differing, 0);
}

// The render manager's whole-target copy: its quad lies in render-size pixels under the camera.
TEST_F(ShaderPipelineTest, AWholeTargetCopyThroughAPassThroughEffectEqualsTheDirectCopy)
{
    std::vector<zav::Test::Rgba> pattern;
    // Blue fills the lower half of the stored rows and green grows upwards, so an upside-down copy
    // cannot pass for an upright one.
    for (int y = 0; y != RenderSide; ++y)
        for (int x = 0; x != RenderSide; ++x)
            pattern.push_back({x * 8, y * 8, y < RenderSide / 2 ? 255 : 0, 255});
    SetPicture({RenderSide, RenderSide}, pattern);
    CountingEffect pass_through(std::make_shared<ScaleRedProgram>(1.0f));
    std::vector<glm::ivec4> copies[2];
    // The first round copies with an empty chain, the second with the effect. The target is
    // cleared before each, so the second copy cannot profit from the first.
    for (int through = 0; through != 2; ++through) {
        Main().BindAndClear(BlueClear);
        std::vector<NShader*> effects;
        if (through)
            effects.push_back(&pass_through);
        host->Render().GetFlatQuad()->Render_Flat(*picture, std::nullopt, CoreMath::Colour::White, effects,
                                                  BlendMode::BlendNone());
        copies[through] = MainPixels();
    }
    // Also shows that the first round ran without the effect, as both rounds share this one
    // counter.
    EXPECT_EQ(pass_through.updates, 1);
    // upright: the picture's top row (its last stored row) at the target's top
    ExpectNear(copies[0][0], {0, (RenderSide - 1) * 8, 0, 255});
    EXPECT_TRUE(copies[0] == copies[1]);
}

TEST_F(ShaderPipelineTest, EachEffectRedrawsThePictureTheOneBeforeMade)
{
    struct Case {
        const char* name;
        std::vector<float> red_factors;
        zav::Test::Rgba colour;
        // Traced for full red: one halving gives 127.5, two 63.75 and three 31.9, hence 128, 64
        // and 32 within the tolerance. Half-transparent white becomes 255 * 128 / 255 = 128 in the
        // colour channels.
        glm::ivec4 expected;
    } cases[] = {
        // the pass blends onto transparent black
        {"half-transparent white through a pass-through", {1.0f}, {255, 255, 255, 128}, {128, 128, 128, 128}},
        {"one halving effect", {0.5f}, {255, 0, 0, 255}, {128, 0, 0, 255}},
        {"two", {0.5f, 0.5f}, {255, 0, 0, 255}, {64, 0, 0, 255}},
        {"three: the final draw reads the last target written", {0.5f, 0.5f, 0.5f}, {255, 0, 0, 255}, {32, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPicture(c.colour);
        // This list owns the effects while the chain holds bare pointers to them, so it has to
        // live until the draw is done.
        std::vector<std::unique_ptr<CountingEffect>> effects;
        std::vector<NShader*> chain;
        for (float factor : c.red_factors) {
            // Each effect gets a program of its own, because the factor is stored in the program.
            effects.push_back(std::make_unique<CountingEffect>(std::make_shared<ScaleRedProgram>(factor)));
            chain.push_back(effects.back().get());
        }
        DrawSprite(chain, BlendMode::BlendNone());
        ExpectNear(RenderHost::TargetPixel(Main(), 0, 0), c.expected);
        ExpectNear(RenderHost::TargetPixel(Main(), Sprite - 1, Sprite - 1), c.expected);
        // The first pixel right of the sprite, whose columns run from 0 to 15, is still the clear
        // colour.
        ExpectNear(RenderHost::TargetPixel(Main(), Sprite, 0), {0, 0, 255, 255});
        for (const auto& effect : effects)
            EXPECT_EQ(effect->updates, 1);
    }
}

TEST_F(ShaderPipelineTest, TheObjectsModesActOnlyInTheFinalDrawAndTheStackStaysAsItWas)
{
    SetPicture({255, 0, 0, 255});
    // Taken before any bind in this test, so the comparison at the end covers the binds made here
    // and in DrawSprite as well as the pipeline's own.
    const auto stack_before = host->Render().GetBoundBuffers();
    Main().Bind();
    const GLint main_framebuffer = BoundDrawFramebuffer();
    CountingEffect pass_through(std::make_shared<ScaleRedProgram>(1.0f));
    const BlendMode add = *FindBlendPreset(L"BlendAdd");
    DrawSprite({&pass_through}, add, 4.0f, 2.0f, {Sprite, Sprite}, 1);

    // the caller's draw went into a temporary target of the sprite's size, with the overwrite blend
    EXPECT_EQ(seen.calls, 1);
    EXPECT_NE(seen.framebuffer, main_framebuffer);
    // One and zero replace what is in the temporary target. The additive factors must not appear
    // yet, or the object's blend would act twice.
    EXPECT_EQ(seen.blend_src_rgb, GL_ONE);
    EXPECT_EQ(seen.blend_dst_rgb, GL_ZERO);
    // The offset (4, 2) is missing: in its own target the sprite starts at the origin, and the
    // offset returns with the final draw.
    EXPECT_EQ(seen.matrix, RenderBuffer::CalcPixelProjection({Sprite, Sprite}) *
                               glm::scale(glm::mat4(1.0f), glm::vec3(Sprite, Sprite, 1.0f)));

    // additive onto blue, in the destination's place
    ExpectNear(RenderHost::TargetPixel(Main(), 4, 2), {255, 0, 255, 255});
    // The far corner, 4 + 15 = 19 and 2 + 15 = 17, shows that the picture came back at its full
    // size.
    ExpectNear(RenderHost::TargetPixel(Main(), 4 + Sprite - 1, 2 + Sprite - 1), {255, 0, 255, 255});
    ExpectNear(RenderHost::TargetPixel(Main(), 3, 2), {0, 0, 255, 255});
    EXPECT_EQ(host->Render().GetBoundBuffers(), stack_before);
    // Checked in GL besides the stack, since later draws go to whatever framebuffer GL really has
    // bound.
    EXPECT_EQ(BoundDrawFramebuffer(), main_framebuffer);
    EXPECT_TRUE(host->Render().GetDepthMaskFlag());
}

// The unsuitable effect stands first, so the chain must also carry on past it.
TEST_F(ShaderPipelineTest, AnEffectWithoutASpriteProgramIsLeftOutOfTheChain)
{
    SetPicture({255, 0, 0, 255});
    CountingEffect odd(std::make_shared<NotASpriteProgram>());
    CountingEffect halve(std::make_shared<ScaleRedProgram>(0.5f));
    ReportCapture checks;
    DrawSprite({&odd, &halve}, BlendMode::BlendNone());
    // One failed check for the one refused effect; the halving effect adds none.
    EXPECT_EQ(checks.Count("FAILED CHECK: shader_"), 1) << checks.Text();
    EXPECT_EQ(odd.updates, 0);
    EXPECT_EQ(halve.updates, 1);
    // 128 is red halved once, so the remaining effect still received the caller's picture.
    ExpectNear(RenderHost::TargetPixel(Main(), 0, 0), {128, 0, 0, 255});
}

TEST_F(ShaderPipelineTest, WhenTheTemporaryTargetsCannotBeMadeNothingIsDrawn)
{
    SetPicture({255, 0, 0, 255});
    CountingEffect pass_through(std::make_shared<ScaleRedProgram>(1.0f));
    ReportCapture checks;
    // A size of 0 x 0 makes the temporary targets impossible, while the transformation still
    // describes a 16 x 16 sprite.
    DrawSprite({&pass_through}, BlendMode::BlendNone(), 0.0f, 0.0f, {0, 0});
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(pass_through.updates, 0);
    EXPECT_GE(checks.Checks(), 1);
    // Still the clear colour: the pipeline does not fall back to a direct draw, which would have
    // left red here.
    ExpectNear(RenderHost::TargetPixel(Main(), 0, 0), {0, 0, 255, 255});
}

}  // namespace
}  // namespace zav
