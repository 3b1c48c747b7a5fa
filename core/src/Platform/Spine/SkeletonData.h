// A skeleton as read from its file: the setup pose of its bones and slots, the attachments of its
// default skin and its animations. Shared by every Skeleton made from it; never changed after reading.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Spine/Animation.h"
#include "Platform/Spine/Attachment.h"
#include "Platform/Spine/BlendMode.h"
#include "Platform/Spine/Color.h"

namespace zav::Spine {

struct BoneData {
    std::string name;
    int parent = -1;  // index of a bone listed before this one; -1 only for the first
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

struct SlotData {
    std::string name;
    int bone = 0;
    Color color;
    std::string attachment;  // empty: none in the setup pose
    BlendMode blendMode = BlendMode_Normal;
};

class SkeletonData {
public:
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    // The default skin: per slot index, attachments by name.
    std::vector<std::map<std::string, Attachment, std::less<>>> skin;
    std::vector<std::unique_ptr<Animation>> animations;

    // Null when there is none of that name.
    Animation* findAnimation(std::string_view name) const;
    // The default skin's attachment of a slot, or null.
    const Attachment* getAttachment(int slot, std::string_view name) const;
};

}  // namespace zav::Spine
