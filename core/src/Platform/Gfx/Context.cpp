#include "Platform/Gfx/Context.h"

#include <atomic>
#include <charconv>
#include <string_view>

#include <SDL.h>

namespace zav::Gfx {

std::string_view versionName(Version version)
{
    switch (version) {
    case Version::GLES300:
        return "OpenGL ES 3.0";
    case Version::None:
        break;
    }
    return "None";
}

std::ostream& operator<<(std::ostream& out, Version version)
{
    return out << versionName(version);
}

namespace Context {

bool hasCurrent()
{
    // The application makes its contexts through SDL, which knows the current one whatever
    // back end (EGL or GLX) it uses.
    return SDL_GL_GetCurrentContext() != nullptr;
}

bool isVersionSupported(Version version)
{
    if (version == Version::None)
        return true;
    if (!hasCurrent())
        return false;
    // GL_VERSION of an OpenGL ES context reads "OpenGL ES <major>.<minor> ...".
    const auto* raw = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    constexpr std::string_view prefix = "OpenGL ES ";
    const std::string_view text = raw ? raw : "";
    if (!text.starts_with(prefix))
        return false;
    int major = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data() + prefix.size(), end, major);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != '.')
        return false;
    return major >= 3;
}

namespace {

std::atomic<int> s_knownMaxTextureSize{0};

}  // namespace

int maxTextureSize()
{
    int size = s_knownMaxTextureSize.load(std::memory_order_relaxed);
    if (size == 0 && hasCurrent()) {
        GLint queried = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &queried);
        size = queried > 0 ? queried : 0;
        s_knownMaxTextureSize.store(size, std::memory_order_relaxed);
    }
    return size;
}

int knownMaxTextureSize() { return s_knownMaxTextureSize.load(std::memory_order_relaxed); }

}  // namespace Context

}  // namespace zav::Gfx
