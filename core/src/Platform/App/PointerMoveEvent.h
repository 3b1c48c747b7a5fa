// A mouse or a finger moved.
#pragma once

#include <glm/vec2.hpp>

namespace zav::App {

class PointerMoveEvent {
public:
    explicit PointerMoveEvent(glm::vec2 position) : _position(position) {}

    // In window units from the top-left corner.
    glm::vec2 position() const { return _position; }

private:
    glm::vec2 _position;
};

}  // namespace zav::App
