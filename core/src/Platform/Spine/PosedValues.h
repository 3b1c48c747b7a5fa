// The values of each kind of constraint that animations key, each beside the setup value it starts
// from: the setup pose copies them, a crossfade blends them, physics keys set them by position.
#pragma once

#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

template <typename Constraint, typename Data>
struct PosedValue {
    float Constraint::*live;
    float Data::*setup;
};

// The IK constraint's bend direction, compress and stretch are keyed too, but switch rather than blend.
inline constexpr PosedValue<IkConstraint, IkConstraintData> kIkPosed[] = {
    {&IkConstraint::mix, &IkConstraintData::mix},
    {&IkConstraint::softness, &IkConstraintData::softness},
};

inline constexpr PosedValue<TransformConstraint, TransformConstraintData> kTransformPosed[] = {
    {&TransformConstraint::mixRotate, &TransformConstraintData::mixRotate},
    {&TransformConstraint::mixX, &TransformConstraintData::mixX},
    {&TransformConstraint::mixY, &TransformConstraintData::mixY},
    {&TransformConstraint::mixScaleX, &TransformConstraintData::mixScaleX},
    {&TransformConstraint::mixScaleY, &TransformConstraintData::mixScaleY},
    {&TransformConstraint::mixShearY, &TransformConstraintData::mixShearY},
};

inline constexpr PosedValue<PathConstraint, PathConstraintData> kPathPosed[] = {
    {&PathConstraint::position, &PathConstraintData::position},
    {&PathConstraint::spacing, &PathConstraintData::spacing},
    {&PathConstraint::mixRotate, &PathConstraintData::mixRotate},
    {&PathConstraint::mixX, &PathConstraintData::mixX},
    {&PathConstraint::mixY, &PathConstraintData::mixY},
};

// In the order of the physics value keys (Timeline::Kind::physicsInertia to physicsMix).
inline constexpr PosedValue<PhysicsConstraint, PhysicsConstraintData> kPhysicsPosed[] = {
    {&PhysicsConstraint::inertia, &PhysicsConstraintData::inertia},
    {&PhysicsConstraint::strength, &PhysicsConstraintData::strength},
    {&PhysicsConstraint::damping, &PhysicsConstraintData::damping},
    {&PhysicsConstraint::massInverse, &PhysicsConstraintData::massInverse},
    {&PhysicsConstraint::wind, &PhysicsConstraintData::wind},
    {&PhysicsConstraint::gravity, &PhysicsConstraintData::gravity},
    {&PhysicsConstraint::mix, &PhysicsConstraintData::mix},
};

}  // namespace zav::Spine
