// GL objects that outlive the window's context: destroying them does nothing.
#include <memory>

#include <gtest/gtest.h>

#include "Support/GlContext.h"
#include "Platform/Gfx/Buffer.h"
#include "Platform/Gfx/CubeMapTexture.h"
#include "Platform/Gfx/FlatProgram.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Renderbuffer.h"
#include "Platform/Gfx/Shader.h"
#include "Platform/Gfx/Texture2D.h"

using namespace zav;
using namespace zav::Gfx;

// Builds one GL wrapper of several kinds while a context is current, destroys the context before
// them, and then starts a second context. The order is the point: each wrapper is held by a
// unique_ptr so that it can outlive the context and be destroyed by hand afterwards. The late
// destructors must run without a context, and texture work in the new one must end with no GL
// error.
TEST(GfxNoContext, DestroyingObjectsAfterTheContextIsGoneDoesNothing)
{
    auto context = std::make_unique<zav::Test::GlContext>();
    ASSERT_TRUE(context->valid()) << context->error();
    ASSERT_TRUE(Context::hasCurrent());

    auto texture = std::make_unique<Texture2D>();
    texture->setStorage(1, TextureFormat::RGBA8, {4, 4});
    auto cube = std::make_unique<CubeMapTexture>();
    auto buffer = std::make_unique<Buffer>();
    const float data[] = {1, 2, 3};
    buffer->setData(data, sizeof(data));
    auto depth = std::make_unique<Renderbuffer>();
    auto framebuffer = std::make_unique<Framebuffer>(CoreMath::Range2Di({0, 0}, {4, 4}));
    // The texture is destroyed before the framebuffer further down, so the teardown also covers a
    // framebuffer whose attachment has already gone.
    framebuffer->attachTexture(Framebuffer::ColorAttachment(0), *texture, 0);
    auto mesh = std::make_unique<Mesh>();
    auto shader = std::make_unique<Shader>(Version::GLES300, Shader::Type::Vertex);
    auto program = std::make_unique<FlatProgram>();

    // With no context current, both queries have to answer false instead of asking GL.
    context.reset();
    EXPECT_FALSE(Context::hasCurrent());
    EXPECT_FALSE(Context::isVersionSupported(Version::GLES300));

    texture.reset();
    cube.reset();
    buffer.reset();
    depth.reset();
    framebuffer.reset();
    mesh.reset();
    shader.reset();
    program.reset();

    // A new context afterwards works as before.
    zav::Test::GlContext again;
    ASSERT_TRUE(again.valid()) << again.error();
    Texture2D fresh;
    fresh.setStorage(1, TextureFormat::R8, {2, 2});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
