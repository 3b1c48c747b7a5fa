// Bounds on what the readers accept, so a hostile file is refused before it costs much.
#pragma once

#include <cstddef>

namespace zav::Spine {

inline constexpr std::size_t kMaxTextBytes = 16u * 1024u * 1024u;  // skeleton and atlas texts
inline constexpr std::size_t kMaxItems = 10000;                      // bones, slots, attachments
inline constexpr std::size_t kMaxMeshVertices = 65535;               // 16-bit indices
inline constexpr int kMaxNesting = 64;                               // levels of JSON arrays and objects
inline constexpr std::size_t kMaxSkinSlots = 1u << 20;               // skins times slots: each skin has every slot
inline constexpr std::size_t kMaxDrawOrderSlots = 1u << 24;          // every draw-order key holds a whole order

}  // namespace zav::Spine
