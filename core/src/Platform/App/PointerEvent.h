// A pointer went down or up: which pointer and where.
#pragma once

#include <glm/vec2.hpp>

namespace zav::App {

// Mouse buttons beyond the three main ones are Other. SDL 2 reports pens as a mouse, so Pen
// only comes from a window system that tells them apart.
enum class Pointer {
    MouseLeft,
    MouseMiddle,
    MouseRight,
    Finger,
    Pen,
    Other,
};

class PointerEvent {
public:
    PointerEvent(Pointer pointer, glm::vec2 position) : _pointer(pointer), _position(position) {}

    Pointer pointer() const { return _pointer; }
    // In window units from the top-left corner; fingers are scaled from SDL's 0..1 range.
    glm::vec2 position() const { return _position; }

    // A handler marks the events it used.
    bool isAccepted() const { return _accepted; }
    void setAccepted(bool accepted = true) { _accepted = accepted; }

private:
    Pointer _pointer;
    glm::vec2 _position;
    bool _accepted = false;
};

}  // namespace zav::App
