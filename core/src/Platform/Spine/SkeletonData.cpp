#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

const Attachment* Skin::find(int slot, std::string_view name) const
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= attachments.size())
        return nullptr;
    const auto& map = attachments[static_cast<std::size_t>(slot)];
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

Animation* SkeletonData::findAnimation(std::string_view name) const
{
    for (const std::unique_ptr<Animation>& animation : animations)
        if (animation->name == name)
            return animation.get();
    return nullptr;
}

int SkeletonData::findSkin(std::string_view name) const
{
    for (std::size_t i = 0; i < skins.size(); ++i)
        if (skins[i].name == name)
            return static_cast<int>(i);
    return -1;
}

const Attachment* SkeletonData::getAttachment(int slot, std::string_view name, int skin) const
{
    if (skins.empty())
        return nullptr;
    if (skin > 0 && static_cast<std::size_t>(skin) < skins.size())
        if (const Attachment* found = skins[static_cast<std::size_t>(skin)].find(slot, name))
            return found;
    return skins.front().find(slot, name);
}

}  // namespace zav::Spine
