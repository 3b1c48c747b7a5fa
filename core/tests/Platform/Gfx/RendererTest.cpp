// Render state and the GL error queue, and sampling a cube map.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "GfxTestHelpers.h"
#include "Support/GlContext.h"
#include "Platform/Console.h"
#include "Platform/Gfx/CubeMapTexture.h"
#include "Platform/Gfx/FlatProgram.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Gfx/Renderbuffer.h"
#include "Platform/Gfx/Renderer.h"

using namespace zav;
using namespace zav::Gfx;
using zav::Test::PixelAt;
using zav::Test::Rgba;

namespace {

// Checks render state and error handling against what GL really produces: a blended draw is read
// back from a small target, errors are provoked and then taken from the queue, and a cube map is
// sampled both ways along each axis. Blending is switched off again after its draw, and the error
// test first makes sure the queue is empty. Printed captures the text of an error, while
// CubeSampleProgram turns one direction into one colour that can be read back.
class GfxRenderer : public zav::Test::GlTest {};

std::string Printed(Renderer::Error error)
{
    // The inner block ends the redirect before the text is read. The console itself puts in the
    // space after "gl error:" and the newline at the end, which the expected strings therefore
    // contain.
    std::ostringstream out;
    {
        Console::Redirect redirect(Console::Channel::error, out);
        Console::Error() << "gl error:" << error;
    }
    return out.str();
}

// Samples a cube map along one direction (the uniform "direction").
class CubeSampleProgram : public AbstractShaderProgram {
public:
    CubeSampleProgram()
    {
        // If compiling or linking fails, the constructor still returns: direction stays -1 and
        // isLinked() tells the caller. The sampler is set to unit 0, so the cube map has to be
        // bound to unit 0 before a draw.
        Shader vertex(Version::GLES300, Shader::Type::Vertex);
        vertex.addSource("layout(location = 0) in vec4 position;\nvoid main() { gl_Position = position; }\n");
        Shader fragment(Version::GLES300, Shader::Type::Fragment);
        fragment.addSource(
            "precision mediump float;\nuniform vec4 direction;\nuniform lowp samplerCube cube;\n"
            "out vec4 colour;\nvoid main() { colour = texture(cube, direction.xyz); }\n");
        if (Shader::compile({vertex, fragment}) && attachShaders({vertex, fragment}).link()) {
            direction = uniformLocation("direction");
            setUniform(uniformLocation("cube"), 0);
        }
    }
    GLint direction = -1;
};

}  // namespace

TEST_F(GfxRenderer, BlendAddOfRedOverGreen)
{
    zav::Test::RenderTarget target({2, 2});
    target.framebuffer.clearColor(0, Color4(0, 50, 0, 255) / 255.0f);
    FlatProgram program;
    ASSERT_TRUE(program.isLinked());
    // The expected pixel is the sum per channel: red 100 + 0, green 0 + 50, and alpha 255 + 255,
    // which the 8-bit target holds at 255. The tolerance of 2 allows for rounding.
    program.setColor(Color4(100, 0, 0, 255) / 255.0f);

    Renderer::enable(Renderer::Feature::Blending);
    // "BlendAdd" as blend modes store it.
    Renderer::setBlendFunction(0x0302, 1, 1, 1);
    Renderer::setBlendEquation(0x8006, 0x8006);
    program.draw(zav::Test::ClipSpaceQuad());
    Renderer::disable(Renderer::Feature::Blending);

    const Image::Image2D result = target.read();
    for (int y = 0; y != 2; ++y)
        for (int x = 0; x != 2; ++x)
            EXPECT_TRUE(zav::Test::Near(PixelAt(result, x, y), {100, 50, 0, 255}, 2)) << PixelAt(result, x, y);
}

TEST_F(GfxRenderer, ErrorsAreTakenFromTheQueueAndPrintedByName)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*provoke)();
        Renderer::Error expected;
        const char* printed;
    };
    const Case cases[] = {
        {"invalid enum", [] { Renderer::setBlendEquation(0x1234, GL_FUNC_ADD); }, Renderer::Error::InvalidEnum,
         "gl error: GL::Renderer::Error::InvalidEnum\n"},
        {"invalid value",
         [] { Renderbuffer().setStorage(RenderbufferFormat::DepthComponent32F, {-1, 4}); },
         Renderer::Error::InvalidValue, "gl error: GL::Renderer::Error::InvalidValue\n"},
    };
    // An error left over from earlier would be taken for the first case's error, so the queue must
    // start empty.
    ASSERT_EQ(Renderer::error(), Renderer::Error::NoError);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.provoke();
        const Renderer::Error error = Renderer::error();
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(Printed(error), c.printed);
        EXPECT_EQ(Renderer::error(), Renderer::Error::NoError) << "taken once";
    }
    EXPECT_EQ(Printed(Renderer::Error::OutOfMemory), "gl error: GL::Renderer::Error::OutOfMemory\n");
    // A value the enum does not name prints as it is, and leaves the stream in decimal.
    std::ostringstream out;
    // The closing 10 shows the stream's base: it would print as "a" if hexadecimal were still set.
    out << static_cast<Renderer::Error>(0x1234) << " " << static_cast<Framebuffer::Status>(0xBEEF) << " " << 10;
    EXPECT_EQ(out.str(), "GL::Renderer::Error(0x1234) GL::Framebuffer::Status(0xbeef) 10");
}

TEST_F(GfxRenderer, CubeMapWithOneLevelAndMipmapFilterIsComplete)
{
    struct Face {
        CubeMapCoordinate face;
        glm::vec4 direction;
        Rgba colour;
    };
    // None of the six colours is black, which is what GL returns when it samples an incomplete
    // texture, so a missing level cannot pass for a face.
    const Face faces[] = {
        {CubeMapCoordinate::PositiveX, {1, 0, 0, 0}, {255, 0, 0, 255}},
        {CubeMapCoordinate::NegativeX, {-1, 0, 0, 0}, {0, 255, 0, 255}},
        {CubeMapCoordinate::PositiveY, {0, 1, 0, 0}, {0, 0, 255, 255}},
        {CubeMapCoordinate::NegativeY, {0, -1, 0, 0}, {255, 255, 0, 255}},
        {CubeMapCoordinate::PositiveZ, {0, 0, 1, 0}, {255, 0, 255, 255}},
        {CubeMapCoordinate::NegativeZ, {0, 0, -1, 0}, {0, 255, 255, 255}},
    };
    CubeMapTexture cube;
    cube.setWrapping(SamplerWrapping::ClampToEdge)
        .setMagnificationFilter(SamplerFilter::Linear)
        .setMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Linear)
        .setStorage(1, TextureFormat::RGBA8, {2, 2});
    // All four texels of a face are alike, so neither linear filtering nor the orientation within
    // the face can change the result.
    for (const Face& f : faces)
        cube.setSubImage(f.face, 0, {0, 0}, zav::Test::RgbaImage({2, 2}, std::vector<Rgba>(4, f.colour)));

    CubeSampleProgram program;
    ASSERT_TRUE(program.isLinked());
    const Mesh quad = zav::Test::ClipSpaceQuad();
    for (const Face& f : faces) {
        SCOPED_TRACE(testing::Message() << "direction " << f.direction.x << "," << f.direction.y << ","
                                        << f.direction.z);
        zav::Test::RenderTarget target({1, 1});
        // Unit 0 is the one the program's sampler uniform was set to.
        cube.bind(0);
        program.setUniform(program.direction, f.direction);
        program.draw(quad);
        EXPECT_EQ(PixelAt(target.read(), 0, 0), f.colour);
    }
}
