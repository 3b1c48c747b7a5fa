// What the window is opened with: its title, its size in logical units and its flags.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <glm/vec2.hpp>

namespace zav::App {

enum class WindowFlag : std::uint32_t {
    Resizable = 1u << 0,
    Borderless = 1u << 1,
};

class Configuration {
public:
    const std::string& title() const { return _title; }
    Configuration& setTitle(std::string title)
    {
        _title = std::move(title);
        return *this;
    }

    // A component below 1 opens the window at the least size the window system allows.
    glm::ivec2 size() const { return _size; }
    Configuration& setSize(glm::ivec2 size)
    {
        _size = size;
        return *this;
    }

    bool hasWindowFlag(WindowFlag flag) const { return (_flags & static_cast<std::uint32_t>(flag)) != 0; }
    Configuration& setWindowFlag(WindowFlag flag, bool on)
    {
        if (on)
            _flags |= static_cast<std::uint32_t>(flag);
        else
            _flags &= ~static_cast<std::uint32_t>(flag);
        return *this;
    }

private:
    std::string _title;
    glm::ivec2 _size{800, 600};
    std::uint32_t _flags = 0;
};

}  // namespace zav::App
