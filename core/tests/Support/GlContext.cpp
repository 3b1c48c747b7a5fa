#include "GlContext.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Gfx/Renderer.h"

namespace zav::Test {

namespace {

// The GL driver (Mesa's DRI driver, LLVM) is loaded with the first context and unloaded when the
// video subsystem shuts down. Allocations it keeps until process exit would then be reported by
// LeakSanitizer as leaks of unknown modules. Marking everything loaded at that point as never to
// be unloaded keeps the driver's memory reachable, so real leaks in the engine stay visible.
void KeepLoadedLibraries()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

GlContext::GlContext()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        _error = std::string("SDL_InitSubSystem: ") + SDL_GetError();
        return;
    }
    _videoInitialised = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    _window = SDL_CreateWindow("gl test", 0, 0, Size, Size, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (_window == nullptr) {
        _error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        destroy();
        return;
    }
    _context = SDL_GL_CreateContext(_window);
    if (_context == nullptr) {
        _error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        destroy();
        return;
    }
    if (SDL_GL_MakeCurrent(_window, _context) != 0) {
        _error = std::string("SDL_GL_MakeCurrent: ") + SDL_GetError();
        destroy();
        return;
    }
    KeepLoadedLibraries();
    Gfx::defaultFramebuffer.setViewport({{0, 0}, {Size, Size}});
}

GlContext::~GlContext()
{
    destroy();
}

void GlContext::destroy()
{
    if (_context != nullptr) {
        SDL_GL_MakeCurrent(_window, nullptr);
        SDL_GL_DeleteContext(_context);
        _context = nullptr;
    }
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
    if (_videoInitialised) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        _videoInitialised = false;
    }
}

std::unique_ptr<GlContext> GlTest::context;

void GlTest::SetUpTestSuite()
{
    context = std::make_unique<GlContext>();
}

void GlTest::TearDownTestSuite()
{
    context.reset();
}

void GlTest::SetUp()
{
    ASSERT_TRUE(context && context->valid()) << (context ? context->error() : "no context");
}

void GlTest::TearDown()
{
    if (context && context->valid()) {
        EXPECT_EQ(Gfx::Renderer::error(), Gfx::Renderer::Error::NoError) << "a GL error was left in the queue";
    }
}

}  // namespace zav::Test
