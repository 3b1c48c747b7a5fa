// One slot of a posed skeleton: the bone it hangs on, its colour and the attachment it shows.
#pragma once

#include "Platform/Spine/Color.h"

namespace zav::Spine {

class Bone;
struct Attachment;
struct SlotData;

struct Slot {
    const SlotData* data = nullptr;
    Bone* bone = nullptr;
    Color color;
    const Attachment* attachment = nullptr;  // null: shows nothing
};

}  // namespace zav::Spine
