// Compares two skeleton data models member by member, for tests that read one skeleton in two
// forms: the first difference, named by where it is.
#pragma once

#include <string>

#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine::Testing {

// Two floats are equal when |a - b| <= absolute + relative * max(|a|, |b|).
struct Tolerance {
    float absolute = 1e-4f;
    float relative = 0;
};

class SkeletonDataDiff {
public:
    // The first difference as "where: a vs b" (e.g. "skins[1] 'armour', slot 3 'mask', 'hitbox':
    // vertices[4]: 0.5 vs 0.25"); empty when equal. Lists are compared by size, then item by item:
    // events and animations matched by name and each animation's timelines sorted by kind, target and
    // attachment, since the order of those differs between the forms; the rest in order. Regions are
    // compared by name, the attachments a timeline or linked mesh points at by their place in the
    // skins, an event key's data by its name.
    static std::string First(const SkeletonData& a, const SkeletonData& b, const Tolerance& tolerance = {});
};

}  // namespace zav::Spine::Testing
