// An off-screen render target: a framebuffer with an RGBA8 colour texture and an optional depth
// buffer, and the projection that maps the target's pixels (origin top-left, y down) to clip space.
#pragma once

#include <memory>
#include <string>

#include <glm/mat4x4.hpp>

#include "Code/90.Utility/Colour.h"
#include "Code/90.Utility/Vector.h"

namespace zav::Gfx {
class Framebuffer;
class Renderbuffer;
class Texture2D;
}  // namespace zav::Gfx

namespace zav {

class Texture;

class RenderBuffer {
public:
    ~RenderBuffer();
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;

    // Empty, after a failed check, for a side of 0 or less, without a current GL context or for an
    // incomplete framebuffer; empty, after an error naming it, for a side beyond the graphics limit.
    // Leaves the render manager's current target bound.
    static std::unique_ptr<RenderBuffer> Create(const std::wstring& name, const CoreMath::Vector2i& size,
                                                bool with_depth);
    // As Create, with the same refusals, but the GL storage is made when the target is first bound,
    // cleared or read: a frame-size target the software driver zero-fills costs start-up time and
    // memory in a game that never draws through it. A storage that then fails is a failed check; the
    // target stays, incomplete, and GL refuses what is drawn into it.
    static std::unique_ptr<RenderBuffer> CreateOnFirstUse(const std::wstring& name, const CoreMath::Vector2i& size,
                                                          bool with_depth);
    // The GL storage exists.
    bool IsMade() const { return _frame_buffer != nullptr; }

    // Binds the framebuffer for drawing, with the whole target as viewport.
    void Bind();
    void BindAndClear(const CoreMath::Colour& colour);
    // To the system variable "clear".
    void BindAndClear();
    // Colour on the 0 to 255 scale; a depth buffer is cleared too, which leaves depth writes on.
    // Binds for drawing but keeps the viewport.
    void Clear(const CoreMath::Colour& colour);
    void Clear();

    // Lends the target a depth buffer of its size, cleared, while objects are drawn straight into it
    // as into a target of their own; nullptr takes it back. Not for a target with its own.
    void LendDepth(std::shared_ptr<Gfx::Renderbuffer> depth);

    // A copy of the pixels (bottom row first), or empty after a failed check.
    std::unique_ptr<Texture> to_texture();

    // True when the framebuffer is complete both as read and as draw framebuffer; each incomplete
    // status is written to the error channel.
    static bool check_framebuffer_status(Gfx::Framebuffer& framebuffer);
    // Pixel space of a w x h area to clip space: (0, 0) to (-1, 1), (w, h) to (1, -1), depth from
    // z = 1 (nearest) to z = -999 (farthest).
    static glm::mat4 CalcPixelProjection(const CoreMath::Vector2i& size);
    // A colour of 0-255 channels as the 0-1 floats that GL clears with.
    static glm::vec4 GlColour(const CoreMath::Colour& colour);

    // From now on the pixel projection maps an area of this size, in render units, over the whole
    // target, whatever its pixels.
    void MapUnits(const CoreMath::Vector2i& units) { _pixel_projection = CalcPixelProjection(units); }
    const glm::mat4& GetPixelProjection() const { return _pixel_projection; }
    const std::wstring& GetName() const { return _name; }
    Gfx::Framebuffer& GetFramebuffer()
    {
        MakeOnFirstUse();
        return *_frame_buffer;
    }
    Gfx::Texture2D& GetColourTexture()
    {
        MakeOnFirstUse();
        return *_colour_texture;
    }
    bool HasDepth() const { return _with_depth; }
    CoreMath::Vector2i GetSize() const { return _size; }

private:
    RenderBuffer();
    // Makes the storage; false, after a failed check, for an incomplete framebuffer, which is kept
    // only when "keep_incomplete".
    bool Make(bool keep_incomplete);
    void MakeOnFirstUse()
    {
        if (!_frame_buffer)
            Make(true);
    }

    // Members in this order, so destruction releases the depth buffer, the texture, the framebuffer
    // and the name.
    glm::mat4 _pixel_projection{1.0f};
    std::wstring _name;
    CoreMath::Vector2i _size{0, 0};
    bool _with_depth = false;
    std::shared_ptr<Gfx::Framebuffer> _frame_buffer;
    std::shared_ptr<Gfx::Texture2D> _colour_texture;
    std::shared_ptr<Gfx::Renderbuffer> _depth_buffer;
    std::shared_ptr<Gfx::Renderbuffer> _lent_depth;
};

}  // namespace zav
