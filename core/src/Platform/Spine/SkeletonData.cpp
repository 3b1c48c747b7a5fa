#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

Animation* SkeletonData::findAnimation(std::string_view name) const
{
    for (const std::unique_ptr<Animation>& animation : animations)
        if (animation->name == name)
            return animation.get();
    return nullptr;
}

const Attachment* SkeletonData::getAttachment(int slot, std::string_view name) const
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= skin.size())
        return nullptr;
    const auto found = skin[static_cast<std::size_t>(slot)].find(name);
    return found == skin[static_cast<std::size_t>(slot)].end() ? nullptr : &found->second;
}

}  // namespace zav::Spine
