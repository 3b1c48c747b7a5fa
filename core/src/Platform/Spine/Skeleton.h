// A posed instance of a SkeletonData: its bones, slots and draw order. Animations set the local
// values; updateWorldTransform turns them into world positions for drawing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Spine/Bone.h"
#include "Platform/Spine/Slot.h"

namespace zav::Spine {

class SkeletonData;

// Accepted for the calls' shape; nothing in this runtime simulates physics.
enum Physics { Physics_None = 0, Physics_Reset = 1, Physics_Update = 2, Physics_Pose = 3 };

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);
    // Bones point at their parents inside this object.
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    // Bones, slots and draw order back to the setup pose.
    void setToSetupPose();
    // Advances the skeleton's own clock.
    void update(float delta) { time += delta; }
    void updateWorldTransform(Physics physics);

    // Slot indices in drawing order; empty means the setup order. Unknown indices are ignored.
    void setDrawOrder(const std::vector<int>& order);
    // The default skin's attachment of that name on the slot; empty name or an unknown one: none.
    void setAttachment(int slot, const std::string& name);

    const SkeletonData& getData() const { return *data; }

    std::shared_ptr<const SkeletonData> data;
    std::vector<Bone> bones;  // parents before children
    std::vector<Slot> slots;
    std::vector<Slot*> drawOrder;
    float time = 0;
};

}  // namespace zav::Spine
