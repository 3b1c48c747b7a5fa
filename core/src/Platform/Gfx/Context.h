// The GL context the graphics layer draws with: whether one is current on this thread and
// which OpenGL ES version it offers. The layer talks to OpenGL ES 3.0 directly, without a loader.
#pragma once

#include <ostream>
#include <string_view>

#include <GLES3/gl3.h>
#include <glm/vec4.hpp>

namespace zav::Gfx {

// RGBA colour with channels from 0 to 1.
using Color4 = glm::vec4;

enum class Version {
    None,     // no version: shader sources carry their own, if any
    GLES300,  // OpenGL ES 3.0 and GLSL ES 3.00
};

// "OpenGL ES 3.0" for GLES300, "None" for None.
std::string_view versionName(Version version);
std::ostream& operator<<(std::ostream& out, Version version);

namespace Context {

// True when a GL context is current on the calling thread. GL objects release their names only
// then; after the window and its context are gone, destroying them does nothing.
bool hasCurrent();

// True when the current context offers at least this version (always true for None; false
// without a current context).
bool isVersionSupported(Version version);

// The largest texture or render-target side the context takes (GL_MAX_TEXTURE_SIZE). Read from the
// current context on the first call that has one and kept, so loader threads without a context get
// it too; 0 while no context has been seen (no limit known).
int maxTextureSize();
// The size maxTextureSize has kept, or 0; asks nothing of SDL, whose per-thread state on a thread
// it did not make is never freed, so threads without a context use this one.
int knownMaxTextureSize();

}  // namespace Context

}  // namespace zav::Gfx
