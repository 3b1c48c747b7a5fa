#include "GlContext.h"

#include <cstdlib>
#include <string>

#include <SDL.h>

#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Platform/Gfx/DefaultFramebuffer.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/Os.h"

namespace zav::Test {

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
    // Mesa unloads its driver when the video subsystem ends; leak checkers must not see that memory.
    Os::KeepLoadedLibrariesResident();
    Gfx::defaultFramebuffer.setViewport({{0, 0}, {Size, Size}});
    // A new context blends as GL's defaults say, whatever the last one was left with.
    CRenderMgr::InvalidateBlendCache();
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
