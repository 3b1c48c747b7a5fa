/*
 * Binds attachments to atlas regions, picks the region for a sequence frame, and copies mesh
 * geometry from a parent to a linked mesh. findRegions fills the frame list that regionAt reads,
 * so it has to run first; both keep plain pointers into the atlas, which must outlive the
 * attachment.
 */
#include "Platform/Spine/Attachment.h"

#include <algorithm>

#include "Platform/Spine/Atlas.h"

namespace zav::Spine {

const AtlasRegion* Attachment::regionAt(int index) const
{
    if (!hasSequence || regions.empty())
        return region;
    const int frame = index < 0 ? sequence.setupIndex : index;
    // Frames out of range stick to the nearest end: index 9 of 4 frames shows the last.
    return regions[static_cast<std::size_t>(std::clamp(frame, 0, static_cast<int>(regions.size()) - 1))];
}

bool Attachment::findRegions(const Atlas* atlas, std::string& missing)
{
    const auto find = [&](const std::string& name) {
        const AtlasRegion* found = atlas ? atlas->findRegion(name) : nullptr;
        if (!found)
            missing = name;
        return found;
    };
    if (!hasSequence)
        return (region = find(path)) != nullptr;
    regions.clear();
    for (int i = 0; i < sequence.count; ++i) {
        std::string number = std::to_string(sequence.start + i);
        // With 3 digits, 7 becomes "007"; a longer number is left whole.
        if (number.size() < static_cast<std::size_t>(sequence.digits))
            number.insert(0, static_cast<std::size_t>(sequence.digits) - number.size(), '0');
        const AtlasRegion* frame = find(path + number);
        if (!frame)
            return false;
        regions.push_back(frame);
    }
    region = regionAt(-1);
    return true;
}

void Attachment::linkTo(const Attachment& parent, bool timelines)
{
    weighted = parent.weighted;
    vertexCount = parent.vertexCount;
    vertices = parent.vertices;
    boneCounts = parent.boneCounts;
    weights = parent.weights;
    uvs = parent.uvs;
    triangles = parent.triangles;
    hull = parent.hull;
    // The geometry is copied, but this pointer needs the parent to stay alive and in place.
    if (timelines)
        timelineAttachment = &parent;
}

}  // namespace zav::Spine
