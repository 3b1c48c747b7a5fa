// One loaded tile map, shared by the tile-map objects through the tile-map cache. Nothing loads
// maps yet, so no buffer exists; the core's per-step walk over the cache is already in place.
#pragma once

namespace zav {

class CTilemapBuffer {
public:
    CTilemapBuffer() = default;

    // Advances the animated tiles' clocks; a buffer without tile sets has none.
    void UpdateAnimations(double /*delta_ms*/) {}
};

}  // namespace zav
