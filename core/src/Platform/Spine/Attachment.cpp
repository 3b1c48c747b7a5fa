#include "Platform/Spine/Attachment.h"

#include <algorithm>

namespace zav::Spine {

const AtlasRegion* Attachment::regionAt(int index) const
{
    if (!hasSequence || regions.empty())
        return region;
    const int frame = index < 0 ? sequence.setupIndex : index;
    return regions[static_cast<std::size_t>(std::clamp(frame, 0, static_cast<int>(regions.size()) - 1))];
}

}  // namespace zav::Spine
