#include "Platform/Spine/Skeleton.h"

#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data_) : data(std::move(data_))
{
    // Reserved first: bones point at their parents inside the vector.
    bones.reserve(data->bones.size());
    for (const BoneData& bone : data->bones)
        bones.emplace_back(bone, bone.parent >= 0 ? &bones[static_cast<std::size_t>(bone.parent)] : nullptr);
    slots.resize(data->slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        slots[i].data = &data->slots[i];
        slots[i].bone = &bones[static_cast<std::size_t>(data->slots[i].bone)];
    }
    setToSetupPose();
}

void Skeleton::setToSetupPose()
{
    for (Bone& bone : bones)
        bone.setToSetupPose();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        slots[i].color = slots[i].data->color;
        setAttachment(static_cast<int>(i), slots[i].data->attachment);
    }
    setDrawOrder({});
}

void Skeleton::updateWorldTransform(Physics /*physics*/)
{
    for (Bone& bone : bones)
        bone.updateWorldTransform();
}

void Skeleton::setDrawOrder(const std::vector<int>& order)
{
    drawOrder.clear();
    if (order.size() != slots.size()) {
        for (Slot& slot : slots)
            drawOrder.push_back(&slot);
        return;
    }
    for (const int index : order)
        if (index >= 0 && static_cast<std::size_t>(index) < slots.size())
            drawOrder.push_back(&slots[static_cast<std::size_t>(index)]);
}

void Skeleton::setAttachment(int slot, const std::string& name)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size())
        return;
    slots[static_cast<std::size_t>(slot)].attachment = name.empty() ? nullptr : data->getAttachment(slot, name);
}

}  // namespace zav::Spine
