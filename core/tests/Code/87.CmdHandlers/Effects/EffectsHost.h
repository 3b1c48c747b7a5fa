// A script host on a GL context for the effect tests: pictures and shader files written into the
// game, frames drawn as the core draws them and read back by pixel (x, y from the top-left). With
// ZAVREN_TEST_FRAME_DIR set, SaveFrame also writes a frame there as a PNG to look at.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/87.CmdHandlers/CmdHandlerEntitiesHost.h"
#include "Platform/Image/Image2D.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/PngFiles.h"

namespace zav::Testing {

// First base: the context is made before the engine and ends after it.
struct EffectsGl {
    zav::Test::GlContext _gl;
};

class EffectsHost : private EffectsGl, public EntitiesHost {
public:
    explicit EffectsHost(const Options& options = Options{}) : EntitiesHost(options) {}

    void WritePng(const std::string& name, int w, int h, const std::function<Rgba(int x, int y)>& pixel)
    {
        WriteFile("Data/Images/" + name, PngBytes(w, h, pixel));
    }
    void WriteShader(const std::string& name, const std::string& text) { WriteFile("Data/Shaders/" + name, text); }

    // Starts the host and its renderers on the context; false with the test failed otherwise.
    // Without a script the main script is empty and has been read; a given one is read by the first
    // step.
    bool StartDrawing(std::string_view script = {})
    {
        if (!_gl.valid()) {
            ADD_FAILURE() << _gl.error();
            return false;
        }
        if (!Start(script.empty() ? std::string_view("// lines come from the test\n") : script))
            return false;
        CoreHelper::CoreVars().viewport_size = CoreMath::Vector2i(1280, 720);
        _renderers = std::make_unique<HostRenderers>(CoreHelper::CoreVars().viewport_size);
        EXPECT_TRUE(_renderers->valid());
        if (script.empty())
            Step();
        return _renderers->valid();
    }

    // Draws a frame and keeps it for Pixel.
    void Draw() { _frame = _renderers->Frame(); }
    glm::ivec4 Pixel(int x, int y) const
    {
        const std::uint8_t* p = _frame.pixel(x, _frame.size().y - 1 - y);
        return p ? glm::ivec4(p[0], p[1], p[2], p[3]) : glm::ivec4(-1);
    }
    const Image::Image2D& Frame() const { return _frame; }

    // The region (x, y, w, h) of the last frame as a PNG under ZAVREN_TEST_FRAME_DIR, if set.
    void SaveFrame(const std::string& name, int x, int y, int w, int h) const
    {
        const char* dir = std::getenv("ZAVREN_TEST_FRAME_DIR");
        if (!dir)
            return;
        const std::string bytes = PngBytes(w, h, [&](int px, int py) {
            const glm::ivec4 c = Pixel(x + px, y + py);
            return Rgba{static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                        static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.a)};
        });
        std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary) << bytes;
    }

private:
    std::unique_ptr<HostRenderers> _renderers;
    Image::Image2D _frame;
};

// Each channel within tolerance.
inline void ExpectRgba(const glm::ivec4& actual, const glm::ivec4& expected, int tolerance = 3)
{
    for (int i = 0; i != 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance)
            << "channel " << i << " of (" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a
            << ")";
}

}  // namespace zav::Testing
