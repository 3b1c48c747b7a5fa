// Small pictures and quads for the engine programs' pixel tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Gfx/GfxTestHelpers.h"
#include "Platform/Gfx/Renderer.h"
#include "Support/GlContext.h"

namespace zav::Test {

// Pure red, green, blue and white: the colours the program tests tell apart.
namespace Primaries {
inline constexpr Rgba R{255, 0, 0, 255};
inline constexpr Rgba G{0, 255, 0, 255};
inline constexpr Rgba B{0, 0, 255, 255};
inline constexpr Rgba W{255, 255, 255, 255};
}  // namespace Primaries

// A texture of the given pixels (storage row 0, the bottom row, first), nearest filtering.
inline Gfx::Texture2D MakeRgbaTexture(glm::ivec2 size, const std::vector<Rgba>& bottomFirst)
{
    const Image::Image2D image = RgbaImage(size, bottomFirst);
    Gfx::Texture2D texture;
    texture.setStorage(1, Gfx::TextureFormat::RGBA8, size)
        .setSubImage(0, {0, 0}, image)
        .setWrapping(Gfx::SamplerWrapping::ClampToEdge)
        .setMagnificationFilter(Gfx::SamplerFilter::Nearest)
        .setMinificationFilter(Gfx::SamplerFilter::Nearest);
    return texture;
}

inline Gfx::Texture2D MakeSolidTexture(const Rgba& colour) { return MakeRgbaTexture({1, 1}, {colour}); }

// A one-channel (R8) texture of one value per pixel.
inline Gfx::Texture2D MakeR8Texture(glm::ivec2 size, const std::vector<std::uint8_t>& bottomFirst)
{
    std::vector<std::uint8_t> bytes = bottomFirst;
    const Image::Image2D image(Image::PixelStorage(1), Image::PixelFormat::R8Unorm, size, std::move(bytes));
    Gfx::Texture2D texture;
    texture.setStorage(1, Gfx::TextureFormat::R8, size)
        .setSubImage(0, {0, 0}, image)
        .setWrapping(Gfx::SamplerWrapping::ClampToEdge)
        .setMagnificationFilter(Gfx::SamplerFilter::Nearest)
        .setMinificationFilter(Gfx::SamplerFilter::Nearest);
    return texture;
}

// The clip-space square with every vertex at the same texture coordinates: each fragment reads
// exactly (u, v), which reaches edge cases that pixel centres never hit.
inline Gfx::Mesh ConstantTexCoordQuad(float u, float v)
{
    const float vertices[] = {
        -1, -1, 0, u, v,  //
        1,  -1, 0, u, v,  //
        -1, 1,  0, u, v,  //
        1,  1,  0, u, v,  //
    };
    return QuadStrip(vertices);
}

// Fills the target with one colour.
inline void Fill(RenderTarget& target, const Rgba& colour)
{
    target.framebuffer.bind();
    target.framebuffer.clearColor(0, Gfx::Color4(colour.r, colour.g, colour.b, colour.a) / 255.0f);
}

// Every pixel of the target, bottom row first.
inline std::vector<Rgba> Pixels(RenderTarget& target)
{
    const Image::Image2D image = target.read();
    std::vector<Rgba> pixels;
    for (int y = 0; y != target.size.y; ++y)
        for (int x = 0; x != target.size.x; ++x)
            pixels.push_back(PixelAt(image, x, y));
    return pixels;
}

// A GL test of one program, made anew for each test and drawing without blending: what it writes
// is what the test reads.
template <typename Program>
class ProgramTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        Gfx::Renderer::disable(Gfx::Renderer::Feature::Blending);
        program = std::make_unique<Program>();
    }
    void TearDown() override
    {
        program.reset();
        GlTest::TearDown();
    }

    std::unique_ptr<Program> program;
};

}  // namespace zav::Test
