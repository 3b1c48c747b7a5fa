/*
 * Maps the filter enums to GL constants by explicit choice, since unlike the wrapping modes they
 * do not carry GL values.
 */
#include "Platform/Gfx/Sampler.h"

namespace zav::Gfx {

GLenum magnificationFilterValue(SamplerFilter filter)
{
    return filter == SamplerFilter::Linear ? GL_LINEAR : GL_NEAREST;
}

GLenum minificationFilterValue(SamplerFilter filter, SamplerMipmap mipmap)
{
    const bool linear = filter == SamplerFilter::Linear;
    switch (mipmap) {
    case SamplerMipmap::Nearest:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case SamplerMipmap::Linear:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    // Base falls through to the plain filters, which need no levels beyond the first.
    case SamplerMipmap::Base:
        break;
    }
    return linear ? GL_LINEAR : GL_NEAREST;
}

}  // namespace zav::Gfx
