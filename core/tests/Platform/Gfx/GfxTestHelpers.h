// Small render targets, images and meshes for the graphics layer's tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Gfx/Mesh.h"
#include "Platform/Gfx/Texture2D.h"
#include "Platform/Image/Image2D.h"

namespace zav::Test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Rgba& c)
    {
        return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
    }
};

// Channel by channel within a tolerance.
inline bool Near(const Rgba& x, const Rgba& y, int tolerance)
{
    return std::abs(x.r - y.r) <= tolerance && std::abs(x.g - y.g) <= tolerance &&
           std::abs(x.b - y.b) <= tolerance && std::abs(x.a - y.a) <= tolerance;
}

// An RGBA8 image of the given pixels, storage row 0 (the bottom row) first.
inline Image::Image2D RgbaImage(glm::ivec2 size, const std::vector<Rgba>& bottomFirst)
{
    std::vector<std::uint8_t> bytes;
    for (const Rgba& pixel : bottomFirst)
        for (int channel : {pixel.r, pixel.g, pixel.b, pixel.a})
            bytes.push_back(static_cast<std::uint8_t>(channel));
    return Image::Image2D(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, size, std::move(bytes));
}

inline Rgba PixelAt(const Image::Image2D& image, int x, int storageRow)
{
    const std::uint8_t* p = image.pixel(x, storageRow);
    return p ? Rgba{p[0], p[1], p[2], p[3]} : Rgba{-1, -1, -1, -1};
}

// A colour texture of one level attached to a framebuffer whose viewport is the whole texture.
struct RenderTarget {
    explicit RenderTarget(glm::ivec2 targetSize)
        : size(targetSize), framebuffer(CoreMath::Range2Di({0, 0}, targetSize))
    {
        texture.setStorage(1, Gfx::TextureFormat::RGBA8, size)
            .setWrapping(Gfx::SamplerWrapping::ClampToEdge)
            .setMinificationFilter(Gfx::SamplerFilter::Nearest)
            .setMagnificationFilter(Gfx::SamplerFilter::Nearest);
        framebuffer.attachTexture(Gfx::Framebuffer::ColorAttachment(0), texture, 0);
        framebuffer.bind();
        framebuffer.clearColor(0, Gfx::Color4(0.0f));
    }

    Image::Image2D read() { return framebuffer.read(CoreMath::Range2Di({0, 0}, size)); }

    glm::ivec2 size;
    Gfx::Texture2D texture;
    Gfx::Framebuffer framebuffer;
};

// A four-vertex strip of position + texture coordinates (stride 20), one vertex a row of five.
inline Gfx::Mesh QuadStrip(const float (&vertices)[20])
{
    Gfx::Buffer buffer(Gfx::Buffer::TargetHint::Array);
    buffer.setData(vertices, sizeof(vertices));
    Gfx::Mesh mesh(Gfx::MeshPrimitive::TriangleStrip);
    mesh.setCount(4).addVertexBuffer(std::move(buffer), 0,
                                     {{0, 3, Gfx::VertexAttribute::Type::Float},
                                      {1, 2, Gfx::VertexAttribute::Type::Float}});
    return mesh;
}

// The clip-space square from (-1, -1) to (1, 1) with texture coordinates (0, 0) to (1, 1).
inline Gfx::Mesh ClipSpaceQuad()
{
    const float vertices[] = {
        -1, -1, 0, 0, 0,  //
        1,  -1, 0, 1, 0,  //
        -1, 1,  0, 0, 1,  //
        1,  1,  0, 1, 1,  //
    };
    return QuadStrip(vertices);
}

}  // namespace zav::Test
