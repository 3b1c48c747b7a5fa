// The window's size changed: its new size, the framebuffer's size and the DPI scaling.
#pragma once

#include <glm/vec2.hpp>

namespace zav::App {

class ViewportEvent {
public:
    ViewportEvent(glm::ivec2 windowSize, glm::ivec2 framebufferSize, glm::vec2 dpiScaling)
        : _windowSize(windowSize), _framebufferSize(framebufferSize), _dpiScaling(dpiScaling)
    {
    }

    // In the window system's units (pixels on Linux).
    glm::ivec2 windowSize() const { return _windowSize; }
    glm::ivec2 framebufferSize() const { return _framebufferSize; }
    // Framebuffer size divided by window size.
    glm::vec2 dpiScaling() const { return _dpiScaling; }

private:
    glm::ivec2 _windowSize;
    glm::ivec2 _framebufferSize;
    glm::vec2 _dpiScaling;
};

}  // namespace zav::App
