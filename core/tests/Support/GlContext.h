// GL tests: a hidden 64x64 window with a current OpenGL ES 3.0 context, made through SDL on the
// offscreen video driver (Mesa's llvmpipe), and a fixture that shares one per test suite.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

struct SDL_Window;

namespace zav::Test {

class GlContext {
public:
    static constexpr int Size = 64;

    // Sets SDL_VIDEODRIVER to "offscreen" when it is unset. On failure valid() is false and
    // error() says why.
    GlContext();
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool valid() const { return _context != nullptr; }
    const std::string& error() const { return _error; }

    // Deletes the context and the window and shuts the video subsystem down; repeatable.
    void destroy();

private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _videoInitialised = false;
    std::string _error;
};

// Fixture for tests that need a current context. Each test must leave GL's error queue empty.
class GlTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    static std::unique_ptr<GlContext> context;
};

}  // namespace zav::Test
