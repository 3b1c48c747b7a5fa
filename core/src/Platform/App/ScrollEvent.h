// The mouse wheel turned.
#pragma once

#include <glm/vec2.hpp>

namespace zav::App {

class ScrollEvent {
public:
    explicit ScrollEvent(glm::vec2 offset) : _offset(offset) {}

    // Steps with fractions; positive y is away from the user, whatever the system's "natural"
    // scrolling setting.
    glm::vec2 offset() const { return _offset; }

private:
    glm::vec2 _offset;
};

}  // namespace zav::App
