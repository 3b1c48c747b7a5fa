// The backlog: the history of displayed lines that the player can scroll back through.
#pragma once

namespace zav {

class NBacklog {
public:
    // Empties the backlog: its lines, voices, jump points, pending voice and scroll position.
    void Reset();
    // The view's scroll position from 0 (first page) to 1 (newest line in view); 1 while hidden or unbound.
    float GetScrollFraction();
};

}  // namespace zav
