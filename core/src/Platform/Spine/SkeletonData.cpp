#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

Animation* SkeletonData::findAnimation(std::string_view name) const
{
    for (const std::unique_ptr<Animation>& animation : animations)
        if (animation->name == name)
            return animation.get();
    return nullptr;
}

int SkeletonData::findBone(std::string_view name) const
{
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int SkeletonData::findSlot(std::string_view name) const
{
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name)
            return static_cast<int>(i);
    return -1;
}

const Attachment* SkeletonData::getAttachment(int slot, std::string_view name) const
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= skin.size())
        return nullptr;
    const auto found = skin[static_cast<std::size_t>(slot)].find(name);
    return found == skin[static_cast<std::size_t>(slot)].end() ? nullptr : &found->second;
}

}  // namespace zav::Spine
