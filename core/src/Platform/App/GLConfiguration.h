// The GL context the window is opened with. The defaults are what the engine draws with:
// OpenGL ES 3.0, an RGBA 8888 colour buffer, a 24-bit depth buffer, no stencil, no multisampling.
#pragma once

#include <glm/vec4.hpp>

#include "Platform/Gfx/Context.h"

namespace zav::App {

class GLConfiguration {
public:
    Gfx::Version version() const { return _version; }
    GLConfiguration& setVersion(Gfx::Version version)
    {
        _version = version;
        return *this;
    }

    // Bits of red, green, blue and alpha.
    glm::ivec4 colorBufferSize() const { return _colorBufferSize; }
    GLConfiguration& setColorBufferSize(glm::ivec4 bits)
    {
        _colorBufferSize = bits;
        return *this;
    }

    int depthBufferSize() const { return _depthBufferSize; }
    GLConfiguration& setDepthBufferSize(int bits)
    {
        _depthBufferSize = bits;
        return *this;
    }

    int stencilBufferSize() const { return _stencilBufferSize; }
    GLConfiguration& setStencilBufferSize(int bits)
    {
        _stencilBufferSize = bits;
        return *this;
    }

    // Samples per pixel; 0 is no multisampling.
    int sampleCount() const { return _sampleCount; }
    GLConfiguration& setSampleCount(int count)
    {
        _sampleCount = count;
        return *this;
    }

private:
    Gfx::Version _version = Gfx::Version::GLES300;
    glm::ivec4 _colorBufferSize{8, 8, 8, 8};
    int _depthBufferSize = 24;
    int _stencilBufferSize = 0;
    int _sampleCount = 0;
};

}  // namespace zav::App
