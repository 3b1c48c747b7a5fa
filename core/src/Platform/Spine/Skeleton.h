// A posed instance of a SkeletonData: its bones, slots, constraints and draw order. Animations set
// the local values; updateWorldTransform turns them into world positions, applying the constraints.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Spine/Bone.h"
#include "Platform/Spine/Slot.h"

namespace zav::Spine {

class SkeletonData;
struct IkConstraintData;
struct TransformConstraintData;
struct PathConstraintData;
struct PhysicsConstraintData;
struct Attachment;

// none: physics left as it is; reset: back to rest; update: stepped by the time passed; pose:
// applied as it is, without stepping.
enum Physics { Physics_None = 0, Physics_Reset = 1, Physics_Update = 2, Physics_Pose = 3 };

struct IkConstraint {
    const IkConstraintData* data;
    float mix, softness;
    int bendDirection;
    bool compress, stretch;
};

struct TransformConstraint {
    const TransformConstraintData* data;
    float mixRotate, mixX, mixY, mixScaleX, mixScaleY, mixShearY;
};

struct PathConstraint {
    const PathConstraintData* data;
    float position, spacing, mixRotate, mixX, mixY;
};

struct PhysicsConstraint {
    const PhysicsConstraintData* data;
    float inertia, strength, damping, massInverse, wind, gravity, mix;
    bool active = true;  // its bone is active and its skin, if it needs one, shown
    // The simulation: where the bone was (u) and where it and its tip were after the last frame
    // (c, t); how far each channel lags and how fast that changes. The turn serves rotate and
    // shearX; the stretch is a share of the bone's length.
    bool reset = true;
    float ux = 0, uy = 0, cx = 0, cy = 0, tx = 0, ty = 0;
    float xOffset = 0, yOffset = 0, xVelocity = 0, yVelocity = 0;
    float rotateOffset = 0, rotateVelocity = 0, scaleOffset = 0, scaleVelocity = 0;
    double remaining = 0, lastTime = 0;
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);
    // Bones point at their parents inside this object.
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    // Bones, slots, constraints and draw order back to the setup pose.
    void setToSetupPose();
    // Advances the skeleton's own clock, which physics steps by.
    // Kept in double: physics steps when a whole step of it has gathered, and single precision
    // would land a step early or late.
    void update(double delta) { time += delta; }
    void updateWorldTransform(Physics physics);

    // Slot indices in drawing order; empty means the setup order. Unknown indices are ignored.
    void setDrawOrder(const std::vector<int>& order);
    // The current skin's attachment of that name on the slot, else the default skin's; an empty
    // or unknown name: none.
    void setAttachment(int slot, const std::string& name);
    // False, and nothing changed, for a skin the data lacks. Slots keep what they show unless the
    // new skin has an attachment of the same name.
    bool setSkin(std::string_view name);
    int getSkin() const { return skin; }
    // The simulation back at rest, from the skeleton's clock now.
    void resetPhysics(PhysicsConstraint& constraint) const;

    const SkeletonData& getData() const { return *data; }
    // The world (x, y) of each vertex of a vertex attachment shown by the slot, with its deform.
    void worldVertices(const Slot& slot, const Attachment& attachment, std::vector<float>& out) const;

    std::shared_ptr<const SkeletonData> data;
    std::vector<Bone> bones;  // parents before children
    std::vector<Slot> slots;
    std::vector<Slot*> drawOrder;
    std::vector<IkConstraint> ik;
    std::vector<TransformConstraint> transforms;
    std::vector<PathConstraint> paths;
    std::vector<PhysicsConstraint> physics;
    double time = 0;
    int skin = 0;

    // A bone that needs a skin not shown is inactive: never posed, and its slots draw nothing.
    bool isBoneActive(int bone) const { return bones[static_cast<std::size_t>(bone)].active; }

private:
    struct Step {
        int kind, index, order;
    };
    bool isActive(bool skinRequired, const std::string& name) const;
    // The order bones and constraints are posed in: a constraint after the bones it reads, the
    // bones it moves posed again after it.
    void buildOrder();
    void updateActive();
    void applyIk(IkConstraint& constraint);
    void applyTransform(TransformConstraint& constraint);
    void applyPath(PathConstraint& constraint);
    // Per space the x, y and direction along the path where it ends (and two more floats).
    std::vector<float> pathPositions(const Slot& slot, const Attachment& path, const PathConstraint& constraint,
                                     const std::vector<float>& spaces, bool tangents) const;
    void applyPhysics(PhysicsConstraint& constraint, Physics mode);
    std::vector<Step> _steps;  // constraints in their order
    std::vector<Step> _order;  // bones and active constraints as they are posed
};

}  // namespace zav::Spine
