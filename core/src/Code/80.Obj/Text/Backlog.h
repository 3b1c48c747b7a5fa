// The backlog: the history of displayed lines that the player can scroll back through.
#pragma once

namespace zav {

class NBacklog {
public:
    // Empties the backlog: its lines, voices, jump points, pending voice and scroll position.
    void Reset();
};

}  // namespace zav
