/*
 * Attaches images to an off-screen framebuffer, checks its completeness and clears it. Attaching,
 * detaching and clearing bind it for drawing and leave it bound, without applying its viewport;
 * bind() does that before drawing.
 */
#include "Platform/Gfx/Framebuffer.h"

#include "Platform/Gfx/EnumName.h"

namespace zav::Gfx {

// read() takes its pixels from colour attachment 0, whatever else is attached.
Framebuffer::Framebuffer(const CoreMath::Range2Di& viewport)
    : AbstractFramebuffer(Name::generate(glGenFramebuffers), GL_COLOR_ATTACHMENT0, viewport)
{
}

Framebuffer& Framebuffer::attachTexture(ColorAttachment attachment, Texture2D& texture, int level)
{
    bindForDraw();
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(attachment.index),
                           GL_TEXTURE_2D, texture.id(), level);
    return *this;
}

Framebuffer& Framebuffer::attachRenderbuffer(BufferAttachment attachment, Renderbuffer& renderbuffer)
{
    bindForDraw();
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLenum>(attachment), GL_RENDERBUFFER,
                              renderbuffer.id());
    return *this;
}

// Attaching renderbuffer 0 empties the attachment point.
Framebuffer& Framebuffer::detach(BufferAttachment attachment)
{
    bindForDraw();
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLenum>(attachment), GL_RENDERBUFFER, 0);
    return *this;
}

// Draw and read targets are checked separately, and the framebuffer stays bound to the one asked
// about.
Framebuffer::Status Framebuffer::checkStatus(FramebufferTarget target)
{
    const auto glTarget = static_cast<GLenum>(target);
    glBindFramebuffer(glTarget, _id);
    return static_cast<Status>(glCheckFramebufferStatus(glTarget));
}

// The number selects a draw buffer, and only that one is cleared. The count keeps
// colourWriteCount() a reliable sign of changed pictures.
Framebuffer& Framebuffer::clearColor(int attachment, const Color4& color)
{
    bindForDraw();
    countColourWrite();
    glClearBufferfv(GL_COLOR, attachment, &color[0]);
    return *this;
}

// Not counted, as the counter follows colour alone. GL's depth mask applies: with depth writes
// off, the clear changes nothing.
Framebuffer& Framebuffer::clearDepth(float depth)
{
    bindForDraw();
    glClearBufferfv(GL_DEPTH, 0, &depth);
    return *this;
}

std::ostream& operator<<(std::ostream& out, Framebuffer::Status status)
{
    using S = Framebuffer::Status;
    // A value not listed, such as the 0 GL returns on an error, prints as
    // "GL::Framebuffer::Status(0x0)".
    return writeEnumName(out, "GL::Framebuffer::Status", status,
                         {{S::Complete, "Complete"}, {S::IncompleteAttachment, "IncompleteAttachment"},
                          {S::IncompleteMissingAttachment, "IncompleteMissingAttachment"},
                          {S::IncompleteDimensions, "IncompleteDimensions"},
                          {S::IncompleteMultisample, "IncompleteMultisample"}, {S::Unsupported, "Unsupported"},
                          {S::Undefined, "Undefined"}});
}

}  // namespace zav::Gfx
