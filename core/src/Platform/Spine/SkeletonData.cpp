/*
 * Answers lookups by name over the loaded skeleton, and does the checks and linking that need its
 * slots and skins together. Lookups scan the lists in order, so the first of two equal names wins,
 * and a miss comes back as null or -1. The attachment queries all go through the per-skin search,
 * which also bounds the slot index. The steps that can fail write a reason into the caller's
 * string and leave it untouched on success.
 */
#include "Platform/Spine/SkeletonData.h"

#include <algorithm>

namespace zav::Spine {

const Attachment* Skin::find(int slot, std::string_view name) const
{
    // A skin's list may be shorter than the skeleton's slots; a slot past its end simply has no
    // attachments there.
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
    // Index 0, a negative index and one past the end all go straight to the default skin.
    if (skin > 0 && static_cast<std::size_t>(skin) < skins.size())
        if (const Attachment* found = skins[static_cast<std::size_t>(skin)].find(slot, name))
            return found;
    return skins.front().find(slot, name);
}

bool SkeletonData::hasAttachment(int slot, std::string_view name) const
{
    return std::any_of(skins.begin(), skins.end(), [&](const Skin& s) { return s.find(slot, name); });
}

bool SkeletonData::setupAttachmentsExist(std::string& why) const
{
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::string& name = slots[i].attachment;
        if (!name.empty() && !hasAttachment(static_cast<int>(i), name)) {
            why = "slot " + slots[i].name + ": attachment " + name + " is not in any skin";
            return false;
        }
    }
    return true;
}

bool SkeletonData::linkMesh(std::size_t skin, int slot, const std::string& name, std::size_t parentSkin,
                            const std::string& parent, bool timelines, std::string& why)
{
    const Attachment* mesh = skins[parentSkin].find(slot, parent);
    // A mesh without uvs has no geometry to give, so a parent that is itself linked must be linked
    // first.
    if (!mesh || mesh->type != Attachment::Type::mesh || mesh->uvs.empty()) {
        why = "parent " + parent + " is not a mesh of its slot";
        return false;
    }
    // Creates the entry if the name is new; map insertion moves no other entry, so the parent
    // pointer stays valid.
    skins[skin].attachments[static_cast<std::size_t>(slot)][name].linkTo(*mesh, timelines);
    return true;
}

std::vector<int> SkeletonData::drawOrderFrom(const std::vector<std::pair<int, int>>& moves, std::string& why) const
{
    const int count = static_cast<int>(slots.size());
    std::vector<int> order(static_cast<std::size_t>(count), -1);
    std::vector<int> unchanged;
    int original = 0;
    for (const auto& [slot, by] : moves) {
        // The slot just moved is already passed, so a repeated slot fails here too.
        if (slot < original || slot >= count) {
            why = "offsets are not in slot order";
            return {};
        }
        while (original != slot)
            unchanged.push_back(original++);
        const long target = original + static_cast<long>(by);
        if (target < 0 || target >= count || order[static_cast<std::size_t>(target)] != -1) {
            why = "slot " + slots[static_cast<std::size_t>(slot)].name + " moves outside the order";
            return {};
        }
        order[static_cast<std::size_t>(target)] = original++;
    }
    while (original < count)
        unchanged.push_back(original++);
    // Filling from the back matches taking from the back, which keeps unmoved slots in order. With
    // four slots and slot 0 moved by 2, unchanged is 1, 2, 3 and the result is 1, 2, 0, 3.
    for (int i = count - 1; i >= 0; --i)
        if (order[static_cast<std::size_t>(i)] == -1) {
            if (unchanged.empty()) {
                why = "offsets do not make an order";
                return {};
            }
            order[static_cast<std::size_t>(i)] = unchanged.back();
            unchanged.pop_back();
        }
    return order;
}

}  // namespace zav::Spine
