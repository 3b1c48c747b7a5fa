// An off-screen GL framebuffer: colour textures and a depth renderbuffer attached to it, with the
// viewport it draws into.
#pragma once

#include <ostream>

#include "Platform/Gfx/AbstractFramebuffer.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/Renderbuffer.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav::Gfx {

enum class FramebufferTarget : GLenum {
    Read = GL_READ_FRAMEBUFFER,
    Draw = GL_DRAW_FRAMEBUFFER,
};

class Framebuffer : public AbstractFramebuffer {
public:
    enum class Status : GLenum {
        Complete = GL_FRAMEBUFFER_COMPLETE,
        IncompleteAttachment = GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT,
        IncompleteMissingAttachment = GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT,
        IncompleteDimensions = GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS,
        IncompleteMultisample = GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE,
        Unsupported = GL_FRAMEBUFFER_UNSUPPORTED,
        Undefined = GL_FRAMEBUFFER_UNDEFINED,
    };

    // Colour attachment n (GL_COLOR_ATTACHMENT0 + n).
    struct ColorAttachment {
        explicit ColorAttachment(int attachment) : index(attachment) {}
        int index;
    };

    enum class BufferAttachment : GLenum {
        Depth = GL_DEPTH_ATTACHMENT,
    };

    explicit Framebuffer(const CoreMath::Range2Di& viewport);

    Framebuffer& attachTexture(ColorAttachment attachment, Texture2D& texture, int level);
    Framebuffer& attachRenderbuffer(BufferAttachment attachment, Renderbuffer& renderbuffer);
    // Leaves the attachment point empty.
    Framebuffer& detach(BufferAttachment attachment);

    // The completeness of the framebuffer bound as read or as draw framebuffer (it stays bound
    // there).
    Status checkStatus(FramebufferTarget target);

    // glClearBuffer on one colour attachment / the depth buffer. They bind the framebuffer for
    // drawing but leave the viewport alone; the scissor test and the write masks apply, so depth
    // is only cleared while depth writes are on.
    Framebuffer& clearColor(int attachment, const Color4& color);
    Framebuffer& clearDepth(float depth);
};

// "GL::Framebuffer::Status::IncompleteMissingAttachment" and so on.
std::ostream& operator<<(std::ostream& out, Framebuffer::Status status);

}  // namespace zav::Gfx
