// A skeleton as read from its file: the setup pose of its bones, slots and constraints, its skins,
// events and animations. Shared by every Skeleton made from it; never changed after reading.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Spine/Animation.h"
#include "Platform/Spine/Attachment.h"
#include "Platform/Spine/BlendMode.h"
#include "Platform/Spine/Color.h"

namespace zav::Spine {

// What a bone takes from its parent's world transform.
enum class Inherit { normal, onlyTranslation, noRotationOrReflection, noScale, noScaleOrReflection };

struct BoneData {
    std::string name;
    int parent = -1;  // index of a bone listed before this one; -1 only for the first
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    Inherit inherit = Inherit::normal;
    bool skinRequired = false;
};

struct SlotData {
    std::string name;
    int bone = 0;
    Color color;
    bool hasDark = false;  // two-colour tint
    Color dark{0, 0, 0, 1};
    std::string attachment;  // empty: none in the setup pose
    BlendMode blendMode = BlendMode_Normal;
};

struct IkConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<int> bones;  // one, or a parent and its child
    int target = 0;
    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false, uniform = false;
};

struct TransformConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<int> bones;
    int target = 0;
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
    bool local = false, relative = false;
};

struct PathConstraintData {
    enum class Position { fixed, percent };
    enum class Spacing { length, fixed, percent, proportional };
    enum class Rotate { tangent, chain, chainScale };
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<int> bones;
    int target = 0;  // the slot whose path attachment the bones follow
    Position positionMode = Position::percent;
    Spacing spacingMode = Spacing::length;
    Rotate rotateMode = Rotate::tangent;
    float offsetRotation = 0, position = 0, spacing = 0, mixRotate = 1, mixX = 1, mixY = 1;
};

struct PhysicsConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    int bone = 0;
    // How much of each the simulation moves (0 to 1).
    float x = 0, y = 0, rotate = 0, scaleX = 0, shearX = 0;
    double step = 1.0 / 60;  // the simulation's fixed step, in the skeleton clock's precision
    float limit = 5000, inertia = 1, strength = 100, damping = 1, massInverse = 1, wind = 0,
          gravity = 0, mix = 1;
    // Per value, inertia to mix (as the physics value keys stand): whether a key for all physics
    // constraints sets it on this one.
    std::array<bool, 7> global{};
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue, audio;
    float volume = 1, balance = 0;
};

struct Skin {
    std::string name;
    // Per slot index, attachments by name.
    std::vector<std::map<std::string, Attachment, std::less<>>> attachments;
    // Bones and constraints that act only while this skin is shown.
    std::vector<int> bones;
    std::vector<std::string> constraints;

    const Attachment* find(int slot, std::string_view name) const;
};

class SkeletonData {
public:
    // The header; the editor's images and audio are empty and its fps the tool's 30 when absent.
    std::string hash, version, images, audio;
    float x = 0, y = 0, width = 0, height = 0, referenceScale = 100, fps = 30;

    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    // Always one at least; the default skin is the first.
    std::vector<Skin> skins;
    std::vector<IkConstraintData> ikConstraints;
    std::vector<TransformConstraintData> transformConstraints;
    std::vector<PathConstraintData> pathConstraints;
    std::vector<PhysicsConstraintData> physicsConstraints;
    std::vector<EventData> events;
    std::vector<std::unique_ptr<Animation>> animations;

    // Null when there is none of that name.
    Animation* findAnimation(std::string_view name) const;
    // -1 when there is none of that name.
    int findSkin(std::string_view name) const;
    // The attachment in that skin, else in the default skin, or null.
    const Attachment* getAttachment(int slot, std::string_view name, int skin = 0) const;
    // Whether any skin holds an attachment of that name for the slot.
    bool hasAttachment(int slot, std::string_view name) const;
    // Whether every slot's setup attachment is in a skin; false with the first slot's reason.
    bool setupAttachmentsExist(std::string& why) const;
    // Gives the linked mesh under `name` in that skin and slot its parent's geometry: the mesh under
    // `parent` in the parent's skin and the same slot. False with the reason when there is none.
    bool linkMesh(std::size_t skin, int slot, const std::string& name, std::size_t parentSkin, const std::string& parent,
                  bool timelines, std::string& why);
    // The draw order a key gives by moving slots (slot, places moved; in slot order): moved slots at
    // their new places, the others in their order in the gaps. Empty, with the reason in `why`, when
    // the moves do not make an order.
    std::vector<int> drawOrderFrom(const std::vector<std::pair<int, int>>& moves, std::string& why) const;
};

}  // namespace zav::Spine
