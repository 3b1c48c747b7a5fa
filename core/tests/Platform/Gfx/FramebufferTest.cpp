// Textures and framebuffers: upload, attachment, clears, viewports, status and read-back.
#include <cstdint>
#include <functional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "GfxTestHelpers.h"
#include "Support/GlContext.h"
#include "Platform/Console.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Gfx/FlatProgram.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Gfx/Renderbuffer.h"
#include "Platform/Gfx/Renderer.h"

using namespace zav;
using namespace zav::Gfx;
using zav::Test::PixelAt;
using zav::Test::Rgba;

namespace {

// Adds nothing to the base fixture but a suite name. The tests keep their GL objects in local
// variables, which are destroyed at the end of the test body, before the base TearDown runs.
class GfxFramebuffer : public zav::Test::GlTest {};

// Asks GL itself, so the tests see the viewport really in force and not one stored in a
// framebuffer object. GL reports origin and size, while the range holds two corners: 1, 1, 2, 2
// becomes (1, 1) to (3, 3).
CoreMath::Range2Di CurrentViewport()
{
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    return {{v[0], v[1]}, {v[0] + v[2], v[1] + v[3]}};
}

}  // namespace

TEST_F(GfxFramebuffer, TextureReadsBackThroughFramebufferBottomRowFirst)
{
    // Six distinct pixels; storage row 0 is the bottom row.
    const std::vector<Rgba> pixels{{10, 20, 30, 255}, {40, 50, 60, 200}, {70, 80, 90, 100},
                                   {110, 120, 130, 50}, {140, 150, 160, 0}, {170, 180, 190, 255}};
    const Image::Image2D image = zav::Test::RgbaImage({3, 2}, pixels);
    Texture2D texture;
    texture.setStorage(1, TextureFormat::RGBA8, {3, 2}).setSubImage(0, {0, 0}, image);
    Framebuffer framebuffer({{0, 0}, {3, 2}});
    framebuffer.attachTexture(Framebuffer::ColorAttachment(0), texture, 0);

    const Image::Image2D read = framebuffer.read({{0, 0}, {3, 2}});
    EXPECT_EQ(read.format(), Image::PixelFormat::RGBA8Unorm);
    // Rows of three RGBA8 pixels take 12 bytes, already a multiple of 4, so this alignment adds no
    // padding.
    EXPECT_EQ(read.storage().alignment(), 4);
    ASSERT_EQ(read.size(), glm::ivec2(3, 2));
    for (int y = 0; y != 2; ++y)
        for (int x = 0; x != 3; ++x)
            EXPECT_EQ(PixelAt(read, x, y), pixels[static_cast<std::size_t>(y * 3 + x)]) << x << "," << y;
    // A part of the target.
    const Image::Image2D corner = framebuffer.read({{1, 1}, {3, 2}});
    // The upper corner of a range is exclusive, so (1, 1) to (3, 2) is two pixels wide and one
    // high. It starts at index 1 * 3 + 1 = 4, in the top row.
    ASSERT_EQ(corner.size(), glm::ivec2(2, 1));
    EXPECT_EQ(PixelAt(corner, 0, 0), pixels[4]);
    EXPECT_EQ(PixelAt(corner, 1, 0), pixels[5]);
}

TEST_F(GfxFramebuffer, ClearedTargetsReadBackTheirColour)
{
    const Rgba red{255, 0, 0, 255};
    {
        zav::Test::RenderTarget target({4, 4});
        target.framebuffer.clearColor(0, {1, 0, 0, 1});
        const Image::Image2D image = target.read();
        ASSERT_EQ(image.size(), glm::ivec2(4, 4));
        for (int y = 0; y != 4; ++y)
            for (int x = 0; x != 4; ++x)
                EXPECT_EQ(PixelAt(image, x, y), red) << x << "," << y;
    }
    // The window's back buffer.
    defaultFramebuffer.clearColor({1, 0, 0, 1});
    // The area read is the default framebuffer's own viewport, so the size check below holds only
    // while that viewport covers the whole window.
    const Image::Image2D image = defaultFramebuffer.read(defaultFramebuffer.viewport());
    ASSERT_EQ(image.size(), glm::ivec2(zav::Test::GlContext::Size));
    EXPECT_EQ(PixelAt(image, 0, 0), red);
    // Together with the first pixel this covers opposite corners, so a clear that reached only
    // part of the window would show.
    EXPECT_EQ(PixelAt(image, zav::Test::GlContext::Size - 1, zav::Test::GlContext::Size - 1), red);
}

// Whatever can change a picture counts as a colour write; a depth clear and a read do not.
TEST_F(GfxFramebuffer, DrawsColourClearsAndCopiesCountAsColourWrites)
{
    zav::Test::RenderTarget target({2, 2});
    zav::Test::RenderTarget other({2, 2});
    Renderbuffer depth;
    depth.setStorage(RenderbufferFormat::DepthComponent32F, {2, 2});
    // Gives the depth clear below a buffer to act on.
    target.framebuffer.attachRenderbuffer(Framebuffer::BufferAttachment::Depth, depth);
    FlatProgram program;
    ASSERT_TRUE(program.isLinked());
    const Mesh quad = zav::Test::ClipSpaceQuad();
    struct Row {
        const char* what;
        std::function<void()> run;
        // The expected increase of the counter, not its total.
        std::uint64_t writes;
    };
    // The draw row binds the target itself because a draw goes to whichever framebuffer is bound;
    // the clears, the copy and the read are called on the framebuffer they concern. The lambdas
    // capture by reference, so the objects above must outlive this table.
    const Row rows[] = {
        {"draw", [&] { target.framebuffer.bind(); program.draw(quad); }, 1},
        {"target clear", [&] { target.framebuffer.clearColor(0, Color4(1.0f)); }, 1},
        {"window clear", [] { defaultFramebuffer.clearColor(Color4(1.0f)); }, 1},
        {"copy", [&] { target.framebuffer.copyColorTo(other.framebuffer, {{0, 0}, {2, 2}}); }, 1},
        {"depth clear", [&] { target.framebuffer.clearDepth(1.0f); }, 0},
        {"read", [&] { target.read(); }, 0},
    };
    for (const Row& row : rows) {
        // The counter is static, shared by all framebuffers, and also holds writes from earlier
        // work. Only the difference across a single run is meaningful, so it is sampled anew for
        // each row.
        const std::uint64_t before = AbstractFramebuffer::colourWriteCount();
        row.run();
        EXPECT_EQ(AbstractFramebuffer::colourWriteCount() - before, row.writes) << row.what;
    }
}

TEST_F(GfxFramebuffer, ClearKeepsTheViewportAndBindSetsIt)
{
    const CoreMath::Range2Di window({0, 0}, {zav::Test::GlContext::Size, zav::Test::GlContext::Size});
    zav::Test::RenderTarget target({4, 4});
    // Establishes the window's viewport as the starting point, different from the target's 4 by 4,
    // so that a clear that changed it would be noticed.
    defaultFramebuffer.bind();
    ASSERT_EQ(CurrentViewport(), window);

    target.framebuffer.clearColor(0, {0, 0, 1, 1});
    target.framebuffer.clearDepth(1.0f);
    EXPECT_EQ(CurrentViewport(), window);
    GLint drawBinding = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    // The clears do leave the target bound for drawing, although the viewport is still the
    // window's. Code that draws after a clear must therefore call bind first to get the right
    // viewport.
    EXPECT_EQ(static_cast<GLuint>(drawBinding), target.framebuffer.id());

    // The target is already the draw framebuffer here, so bind must apply the viewport even when
    // the binding itself does not change.
    target.framebuffer.bind();
    EXPECT_EQ(CurrentViewport(), CoreMath::Range2Di({0, 0}, {4, 4}));

    // A new viewport applies at once to the bound framebuffer, and at the next bind to another.
    target.framebuffer.setViewport({{1, 1}, {3, 3}});
    EXPECT_EQ(CurrentViewport(), CoreMath::Range2Di({1, 1}, {3, 3}));
    // The target is still bound, so this value is only stored and GL keeps (1, 1) to (3, 3) until
    // the bind below.
    defaultFramebuffer.setViewport({{0, 0}, {32, 32}});
    EXPECT_EQ(CurrentViewport(), CoreMath::Range2Di({1, 1}, {3, 3}));
    defaultFramebuffer.bind();
    EXPECT_EQ(CurrentViewport(), CoreMath::Range2Di({0, 0}, {32, 32}));
    // Puts the full size back on the shared default framebuffer, whose viewport
    // ClearedTargetsReadBackTheirColour uses as its read area.
    defaultFramebuffer.setViewport(window);
    EXPECT_EQ(CurrentViewport(), window);
}

TEST_F(GfxFramebuffer, StatusTellsIncompleteFromComplete)
{
    Framebuffer empty({{0, 0}, {4, 4}});
    // Read and draw are separate binding points in GL, so the status is asked for each.
    for (const FramebufferTarget which : {FramebufferTarget::Read, FramebufferTarget::Draw}) {
        const Framebuffer::Status status = empty.checkStatus(which);
        EXPECT_EQ(status, Framebuffer::Status::IncompleteMissingAttachment);
        std::ostringstream errors;
        {
            // The inner block limits the redirect to this one message and ends it before the text
            // is compared.
            Console::Redirect redirect(Console::Channel::error, errors);
            Console::Error() << "framebuffer status error:" << status;
        }
        // The text fixes the printed form: a space between the two values, a closing newline, and
        // a name that begins with GL although the C++ namespace is Gfx.
        EXPECT_EQ(errors.str(), "framebuffer status error: GL::Framebuffer::Status::IncompleteMissingAttachment\n");
    }

    Texture2D colour;
    colour.setStorage(1, TextureFormat::RGBA8, {4, 4});
    Renderbuffer depth;
    depth.setStorage(RenderbufferFormat::DepthComponent32F, {4, 4});
    Framebuffer complete({{0, 0}, {4, 4}});
    // One colour and one depth attachment of equal size are enough for completeness on both
    // targets.
    complete.attachTexture(Framebuffer::ColorAttachment(0), colour, 0)
        .attachRenderbuffer(Framebuffer::BufferAttachment::Depth, depth);
    EXPECT_EQ(complete.checkStatus(FramebufferTarget::Read), Framebuffer::Status::Complete);
    EXPECT_EQ(complete.checkStatus(FramebufferTarget::Draw), Framebuffer::Status::Complete);
}
