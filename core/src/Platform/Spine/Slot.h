// One slot of a posed skeleton: the bone it hangs on, its colours, the attachment it shows and
// that attachment's deform and sequence frame.
#pragma once

#include <vector>

#include "Platform/Spine/Color.h"

namespace zav::Spine {

class Bone;
struct Attachment;
struct SlotData;

struct Slot {
    const SlotData* data = nullptr;
    Bone* bone = nullptr;
    Color color;
    Color dark{0, 0, 0, 1};
    const Attachment* attachment = nullptr;  // null: shows nothing
    // Vertex offsets keyed for the attachment (empty: none).
    std::vector<float> deform;
    int sequenceIndex = -1;  // -1: the attachment's setup frame
};

}  // namespace zav::Spine
