/*
 * Poses a skeleton from its shared data. The constructor links bones, slots and constraints, and
 * updateActive and buildOrder then work out which of them run and in what sequence, again after
 * each skin change. updateWorldTransform copies the local values into the applied ones and walks
 * that sequence, posing bones and running constraints in between. A constraint either changes
 * applied values and poses the bone from them, or changes the world matrix and derives the applied
 * values back, so both agree for the steps that follow. Local values have to be set before that
 * walk.
 */
#include "Platform/Spine/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Spine/PosedValues.h"
#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
float ToRadians(float degrees) { return degrees * kPi / 180.0f; }
double ToDegrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// Into -180 to 180: the shorter way round.
float Wrap(float degrees)
{
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 270
    // becomes -90, -190 becomes 170, and 540 becomes 180 and stays there.
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180.0f)
        degrees -= 360.0f;
    else if (degrees < -180.0f)
        degrees += 360.0f;
    return degrees;
}

// Turns a bone's world axes by degrees as the skeleton counts them (y up).
void RotateWorld(Bone& bone, double degrees)
{
    // The world matrix already holds the y flip, so an angle counted with y up has to change sign
    // when world y grows downwards.
    const double r = (Bone::isYDown() ? -degrees : degrees) * std::numbers::pi / 180.0;
    const double cos = std::cos(r), sin = std::sin(r);
    // Copies are needed because each new axis component mixes two old ones; writing bone.a first
    // would spoil bone.c. The origin is left alone, so the bone turns in place.
    const double a = bone.a, b = bone.b, c = bone.c, d = bone.d;
    bone.a = cos * a - sin * c;
    bone.b = cos * b - sin * d;
    bone.c = sin * a + cos * c;
    bone.d = sin * b + cos * d;
}

// Both buildOrder and updateWorldTransform treat kPhysics as their default case, so a new kind
// needs a case of its own in each, or it would be run as physics.
enum StepKind { kIk, kTransform, kPath, kPhysics, kBone };

}  // namespace

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data_) : data(std::move(data_))
{
    // Reserved first: bones point at their parents inside the vector.
    bones.reserve(data->bones.size());
    // A parent has to come before its children in the data, because its address is taken while the
    // vector is still being filled. resetChildren in buildOrder relies on the same order. A
    // negative parent index makes a root.
    for (const BoneData& bone : data->bones)
        bones.emplace_back(bone, bone.parent >= 0 ? &bones[static_cast<std::size_t>(bone.parent)] : nullptr);
    // Sized once here, because the draw order keeps pointers into this vector and a later
    // reallocation would leave them dangling.
    slots.resize(data->slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        slots[i].data = &data->slots[i];
        slots[i].bone = &bones[static_cast<std::size_t>(data->slots[i].bone)];
    }
    for (std::size_t i = 0; i < data->ikConstraints.size(); ++i) {
        // Only the data pointer and the step matter here. The numbers are placeholders, in this
        // loop and the three below, which setToSetupPose overwrites before the constructor ends.
        ik.push_back({&data->ikConstraints[i], 0, 0, 1, false, false});
        _steps.push_back({kIk, static_cast<int>(i), data->ikConstraints[i].order});
    }
    for (std::size_t i = 0; i < data->transformConstraints.size(); ++i) {
        transforms.push_back({&data->transformConstraints[i], 0, 0, 0, 0, 0, 0});
        _steps.push_back({kTransform, static_cast<int>(i), data->transformConstraints[i].order});
    }
    for (std::size_t i = 0; i < data->pathConstraints.size(); ++i) {
        paths.push_back({&data->pathConstraints[i], 0, 0, 0, 0, 0});
        _steps.push_back({kPath, static_cast<int>(i), data->pathConstraints[i].order});
    }
    for (std::size_t i = 0; i < data->physicsConstraints.size(); ++i) {
        physics.push_back({&data->physicsConstraints[i], 0, 0, 0, 0, 0, 0, 0});
        _steps.push_back({kPhysics, static_cast<int>(i), data->physicsConstraints[i].order});
    }
    // Steps run by their order value across all kinds, so a path with order 1 goes before an IK
    // with order 2. The sort is stable, so equal orders keep the sequence they were added in: IK,
    // transform, path, physics.
    std::stable_sort(_steps.begin(), _steps.end(), [](const Step& x, const Step& y) { return x.order < y.order; });
    updateActive();
    setToSetupPose();
}

// Restores the values that animations change, but keeps the skin, the step order and the offsets
// the physics has built up. World transforms stay as they were until the next
// updateWorldTransform.
void Skeleton::setToSetupPose()
{
    for (Bone& bone : bones)
        bone.setToSetupPose();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        slots[i].color = slots[i].data->color;
        slots[i].dark = slots[i].data->dark;
        // Cleared here as well, because setAttachment drops the deform and the sequence index only
        // when the attachment changes, and a slot may already show its setup attachment.
        slots[i].deform.clear();
        slots[i].sequenceIndex = -1;
        // The lookup goes through the skin now worn, so the same setup name can give a different
        // attachment after setSkin.
        setAttachment(static_cast<int>(i), slots[i].data->attachment);
    }
    // Each table entry pairs a pointer to the live member with one to its setup member, so a
    // single loop serves all four kinds of constraint. A value added to a table in PosedValues.h
    // is restored here without further code.
    const auto setUp = [](auto& constraints, const auto& values) {
        for (auto& c : constraints)
            for (const auto& value : values)
                c.*value.live = c.data->*value.setup;
    };
    setUp(ik, kIkPosed);
    for (IkConstraint& c : ik) {
        c.bendDirection = c.data->bendDirection;
        c.compress = c.data->compress;
        c.stretch = c.data->stretch;
    }
    setUp(transforms, kTransformPosed);
    setUp(paths, kPathPosed);
    setUp(physics, kPhysicsPosed);
    // An empty list differs in size from the slots, which setDrawOrder takes as a request for the
    // setup order.
    setDrawOrder({});
}

// A constraint that needs no skin is active at once. Otherwise its name must be listed by the skin
// now worn; the default skin's list is not searched as well.
bool Skeleton::isActive(bool skinRequired, const std::string& name) const
{
    if (!skinRequired)
        return true;
    const std::vector<std::string>& names = data->skins[static_cast<std::size_t>(skin)].constraints;
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Decides anew which bones take part and then rebuilds the step order, which depends on that. It
// has to run after each change of skin. The skin index must be valid, so the data needs at least
// one skin even when nothing is skinned.
void Skeleton::updateActive()
{
    const Skin& shown = data->skins[static_cast<std::size_t>(skin)];
    for (Bone& bone : bones)
        bone.active = !bone.data->skinRequired;
    // A skin's bone brings its parents with it.
    for (const int index : shown.bones)
        for (Bone* bone = &bones[static_cast<std::size_t>(index)]; bone; bone = bone->parent)
            bone->active = true;
    buildOrder();
}

// Lists the bones and constraints so that each constraint finds the bones it reads already posed,
// and the bones below those it moves are posed after it. With bones 0 > 1 > 2 and physics on bone
// 1, the result is bone 0, bone 1, physics, bone 2. A bone may appear more than once when several
// constraints affect its ancestors.
void Skeleton::buildOrder()
{
    _order.clear();
    // A set flag means the bone needs no step at this point: it is already posed, or it is
    // inactive. Inactive bones start out set, so no step is ever added for them.
    std::vector<char> sorted(bones.size(), 0);
    for (std::size_t i = 0; i < bones.size(); ++i)
        sorted[i] = !bones[i].active;
    const auto index = [this](const Bone* bone) { return static_cast<int>(bone - bones.data()); };
    // Adds a bone after its unposed ancestors and does nothing for one already posed. The lambda
    // receives itself as an argument because it cannot name itself to recurse.
    const auto sortBone = [&](auto&& self, int i) -> void {
        if (sorted[static_cast<std::size_t>(i)])
            return;
        if (const Bone* parent = bones[static_cast<std::size_t>(i)].parent)
            self(self, index(parent));
        sorted[static_cast<std::size_t>(i)] = 1;
        _order.push_back({kBone, i, 0});
    };
    // Descendants of a bone a constraint moved are posed again after it.
    const auto resetChildren = [&](int of) {
        // One forward pass finds the whole subtree, since parents come before children. The moved
        // bone is marked only to seed the search; its own flag in sorted is not cleared here.
        std::vector<char> below(bones.size(), 0);
        below[static_cast<std::size_t>(of)] = 1;
        for (std::size_t j = static_cast<std::size_t>(of) + 1; j < bones.size(); ++j) {
            const int parent = bones[j].data->parent;
            if (parent >= 0 && below[static_cast<std::size_t>(parent)] && bones[j].active) {
                below[j] = 1;
                sorted[j] = 0;
            }
        }
    };
    // Poses the constrained bones, runs the constraint, then clears their descendants. The flags
    // are set in a last loop of their own, because one constrained bone may lie below another and
    // resetChildren would have cleared it, adding a needless second pose after the constraint.
    const auto sortConstrained = [&](const Step& step, const std::vector<int>& constrained) {
        for (const int b : constrained)
            sortBone(sortBone, b);
        _order.push_back(step);
        for (const int b : constrained)
            resetChildren(b);
        for (const int b : constrained)
            sorted[static_cast<std::size_t>(b)] = 1;
    };
    // A path's points come from world transforms in worldVertices, so the bones they hang on must
    // be posed first: the slot's bone when unweighted, otherwise each bone named in the weights.
    // Other attachment types give no points to follow and are skipped.
    const auto sortPathBones = [&](const Attachment& attachment, int slotBone) {
        if (attachment.type != Attachment::Type::path)
            return;
        if (!attachment.weighted)
            sortBone(sortBone, slotBone);
        else
            for (const Attachment::Weight& w : attachment.weights)
                sortBone(sortBone, w.bone);
    };
    for (const Step& step : _steps) {
        const auto i = static_cast<std::size_t>(step.index);
        switch (step.kind) {
        case kIk: {
            const IkConstraintData& d = *ik[i].data;
            // A constraint left out here gets no step at all, so it does not run until the order
            // is rebuilt.
            if (!bones[static_cast<std::size_t>(d.target)].active || !isActive(d.skinRequired, d.name))
                break;
            sortBone(sortBone, d.target);
            sortBone(sortBone, d.bones.front());
            if (d.bones.size() > 1)
                sortBone(sortBone, d.bones.back());
            _order.push_back(step);
            // For two bones this also clears the child, which lies below the parent. AimTwo has
            // posed it by then, so it is flagged again and only the bones further down get new
            // steps. With one bone, front and back are the same.
            resetChildren(d.bones.front());
            sorted[static_cast<std::size_t>(d.bones.back())] = 1;
            break;
        }
        case kTransform: {
            const TransformConstraintData& d = *transforms[i].data;
            if (!bones[static_cast<std::size_t>(d.target)].active || !isActive(d.skinRequired, d.name))
                break;
            sortBone(sortBone, d.target);
            // A local constraint poses each bone again from its parent's world transform, so the
            // parent must be up to date. Sorting the bone alone may not ensure that: a bone
            // flagged by an earlier constraint is passed by even if its parent has been cleared
            // since.
            if (d.local)
                for (const int b : d.bones)
                    if (const Bone* parent = bones[static_cast<std::size_t>(b)].parent)
                        sortBone(sortBone, index(parent));
            sortConstrained(step, d.bones);
            break;
        }
        case kPath: {
            const PathConstraintData& d = *paths[i].data;
            const Slot& slot = slots[static_cast<std::size_t>(d.target)];
            const int slotBone = index(slot.bone);
            if (!slot.bone->active || !isActive(d.skinRequired, d.name))
                break;
            // The order is not rebuilt when a slot changes its attachment, so each path the skin
            // holds for this slot is taken into account, not just the one now shown.
            const auto sortSkin = [&](const Skin& s) {
                if (static_cast<std::size_t>(d.target) < s.attachments.size())
                    for (const auto& [name, attachment] : s.attachments[static_cast<std::size_t>(d.target)])
                        sortPathBones(attachment, slotBone);
            };
            sortSkin(data->skins[static_cast<std::size_t>(skin)]);
            // Index 0 is the default skin, so when it is the one worn its paths have already been
            // handled.
            if (skin != 0)
                sortSkin(data->skins.front());
            if (slot.attachment)
                sortPathBones(*slot.attachment, slotBone);
            sortConstrained(step, d.bones);
            break;
        }
        default: {
            const PhysicsConstraintData& d = *physics[i].data;
            // The flag is written for inactive constraints too, so one that was active under the
            // previous skin does not keep its old state.
            physics[i].active = bones[static_cast<std::size_t>(d.bone)].active && isActive(d.skinRequired, d.name);
            if (!physics[i].active)
                break;
            sortConstrained(step, {d.bone});
            break;
        }
        }
    }
    // Adds what no constraint called for, and the descendants cleared after the last constraint
    // that moved something above them.
    for (std::size_t b = 0; b < bones.size(); ++b)
        sortBone(sortBone, static_cast<int>(b));
}

// Runs the prepared steps; the mode matters only to physics. Constraints work on the applied
// values, so the local pose is untouched and can be used again for the next frame. Physics differs
// in that its offsets and leftover time carry over from one call to the next.
void Skeleton::updateWorldTransform(Physics mode)
{
    // All bones are reset before the first step, because a constraint may read a target's applied
    // values, and a reset later in the walk would wipe out what an earlier constraint did.
    for (Bone& bone : bones)
        bone.resetApplied();
    for (const Step& step : _order) {
        const auto i = static_cast<std::size_t>(step.index);
        switch (step.kind) {
        case kBone:
            bones[i].updateWorldTransform();
            break;
        case kIk:
            applyIk(ik[i]);
            break;
        case kTransform:
            applyTransform(transforms[i]);
            break;
        case kPath:
            applyPath(paths[i]);
            break;
        default:
            applyPhysics(physics[i], mode);
            break;
        }
    }
}

namespace {

// Once into -180 to 180.
double WrapOnce(double degrees)
{
    // Takes off one turn at most: 200 gives -160, but 600 gives 240. Callers have to stay within
    // 540 either way for the result to land in range.
    if (degrees > 180)
        return degrees - 360;
    if (degrees < -180)
        return degrees + 360;
    return degrees;
}

struct Frame2 {
    double a, b, c, d, x, y;
};

// The parent's world transform, or the skeleton's frame for the root.
Frame2 ParentFrame(const Bone& bone)
{
    if (const Bone* p = bone.parent)
        return {p->a, p->b, p->c, p->d, p->worldX, p->worldY};
    return {1, 0, 0, Bone::isYDown() ? -1.0 : 1.0, 0, 0};
}

// Poses the bone from these applied values.
void SetApplied(Bone& bone, double x, double y, double rotation, double scaleX, double scaleY, double shearX, double shearY)
{
    bone.ax = x, bone.ay = y, bone.arotation = rotation, bone.ascaleX = scaleX, bone.ascaleY = scaleY;
    bone.ashearX = shearX, bone.ashearY = shearY;
    bone.updateWorldTransform();
}

// One bone turned (and stretched or squashed) to point at a world position.
void AimOne(Bone& bone, double targetX, double targetY, bool compress, bool stretch, bool uniform, double alpha)
{
    // Finds the target's direction in the space the bone's rotation is counted in, and subtracts
    // the rotation and x shear it has now. A bone at 30 degrees with its target at 90 turns by 60;
    // with alpha 0.5 it ends at 60.
    const double skeletonY = Bone::isYDown() ? -1.0 : 1.0;
    Frame2 p = ParentFrame(bone);
    double turn = -bone.ashearX - bone.arotation, tx = 0, ty = 0;
    switch (bone.inherit) {
    case Inherit::onlyTranslation:
        // This bone ignores the parent's axes, so the offset is taken along the world's axes, with
        // y turned back to point up.
        tx = targetX - bone.worldX;
        ty = (targetY - bone.worldY) * skeletonY;
        break;
    case Inherit::noRotationOrReflection: {
        // Rebuilds the parent's y axis at a right angle to its x axis while keeping the area
        // scale, which removes any mirroring. The parent's own turn is added because the bone does
        // not inherit it. The general case below then uses these changed axes.
        const double s = std::abs(p.a * p.d - p.b * p.c) / std::max(0.0001, p.a * p.a + p.c * p.c);
        const double sa = p.a, sc = p.c / skeletonY;
        p.b = -sc * s;
        p.d = sa * s * skeletonY;
        turn += ToDegrees(std::atan2(sc, sa));
        [[fallthrough]];
    }
    default: {
        const double x = targetX - p.x, y = targetY - p.y;
        const double det = p.a * p.d - p.b * p.c;
        // A parent squashed to almost no area cannot be inverted, so the offset stays at zero
        // instead of becoming a division by a near-zero number.
        if (std::abs(det) > 0.0001) {
            tx = (x * p.d - y * p.b) / det - bone.ax;
            ty = (y * p.a - x * p.c) / det - bone.ay;
        }
    }
    }
    turn += ToDegrees(std::atan2(ty, tx));
    // A negative x scale makes the bone point backwards along its axis, so it needs a further half
    // turn to face the target.
    if (bone.ascaleX < 0)
        turn += 180;
    turn = WrapOnce(turn);
    double sx = bone.ascaleX, sy = bone.ascaleY;
    if (compress || stretch) {
        // These modes drop the parent's scale, so the distance is measured in world units rather
        // than in the parent's space.
        if (bone.inherit == Inherit::noScale || bone.inherit == Inherit::noScaleOrReflection) {
            tx = targetX - bone.worldX;
            ty = targetY - bone.worldY;
        }
        const double length = bone.data->length * sx;
        if (length > 0.0001) {
            const double dd = tx * tx + ty * ty;
            if ((compress && dd < length * length) || (stretch && dd > length * length)) {
                // Scales towards the exact fit by alpha: a length of 100 with the target at 150
                // and alpha 0.5 gives a factor of 1.25. The length test above keeps the division
                // away from zero.
                const double s = (std::sqrt(dd) / length - 1) * alpha + 1;
                sx *= s;
                if (uniform)
                    sy *= s;
            }
        }
    }
    SetApplied(bone, bone.ax, bone.ay, bone.arotation + turn * alpha, sx, sy, bone.ashearX, bone.ashearY);
}

// A parent and its child bent so the child's tip reaches a world position: the triangle of the
// two lengths and the distance, or, when the parent's scale is not uniform, the point of the
// child's ellipse of tips nearest the target.
void AimTwo(Bone& parent, Bone& child, double targetX, double targetY, int bendDir, bool stretch, bool uniform,
            double softness, double alpha)
{
    // The solution works in the space of the parent's own parent, relative to the parent's origin,
    // and with positive scales. Signs removed here come back in the final angles: os1 and os2 add
    // half turns, and s2 reverses the child's bend when exactly one of the parent's axes is
    // mirrored.
    const double px = parent.ax, py = parent.ay;
    double psx = parent.ascaleX, psy = parent.ascaleY, sx = psx, sy = psy, csx = child.ascaleX;
    double os1 = 0, os2 = 0, s2 = 1;
    if (psx < 0) {
        psx = -psx;
        os1 = 180;
        s2 = -1;
    }
    if (psy < 0) {
        psy = -psy;
        s2 = -s2;
    }
    if (csx < 0) {
        csx = -csx;
        os2 = 180;
    }
    const double cx = child.ax;
    double cy = 0, cwx = 0, cwy = 0;
    const bool same = std::abs(psx - psy) <= 0.0001;
    // With uneven scales or stretch the child's local y is taken as 0. The final SetApplied writes
    // that 0 back, so the child then sits on the parent's x axis.
    if (!same || stretch) {
        cwx = parent.a * cx + parent.worldX;
        cwy = parent.c * cx + parent.worldY;
    } else {
        cy = child.ay;
        cwx = parent.a * cx + parent.b * cy + parent.worldX;
        cwy = parent.c * cx + parent.d * cy + parent.worldY;
    }
    const Frame2 pp = ParentFrame(parent);
    double id = pp.a * pp.d - pp.b * pp.c;
    id = std::abs(id) <= 0.0001 ? 0 : 1 / id;
    double x = cwx - pp.x, y = cwy - pp.y;
    // The child's origin seen from the parent's origin; its distance is the length of the first
    // side. A singular frame gives an inverse of 0 instead of infinity.
    const double dx = (x * pp.d - y * pp.b) * id - px, dy = (y * pp.a - x * pp.c) * id - py;
    const double l1 = std::sqrt(dx * dx + dy * dy);
    double l2 = child.data->length * csx, a1 = 0, a2 = 0;
    // The child sits on the parent's origin, so there is no first side to bend. The parent alone
    // aims at the target and the child's rotation is set to 0.
    if (l1 < 0.0001) {
        AimOne(parent, targetX, targetY, false, stretch, false, alpha);
        SetApplied(child, cx, cy, 0, child.ascaleX, child.ascaleY, child.ashearX, child.ashearY);
        return;
    }
    x = targetX - pp.x;
    y = targetY - pp.y;
    double tx = (x * pp.d - y * pp.b) * id - px, ty = (y * pp.a - x * pp.c) * id - py;
    double dd = tx * tx + ty * ty;
    if (softness != 0) {
        // Past (reach - softness) the target is drawn in, so the bones straighten gently.
        softness *= psx * (csx + 1) * 0.5;
        const double td = std::sqrt(dd), sd = td - l1 - l2 * psx + softness;
        if (sd > 0) {
            double q = std::min(1.0, sd / (softness * 2)) - 1;
            q = (sd - softness * (1 - q * q)) / td;
            tx -= q * tx;
            ty -= q * ty;
            dd = tx * tx + ty * ty;
        }
    }
    const double bend = static_cast<double>(bendDir);
    bool solved = false;
    if (same) {
        l2 *= psx;
        // The law of cosines gives the child's bend: with both lengths 100 and a squared distance
        // of 20000 the cosine is 0, a right angle. Below -1 the target is too close and the child
        // folds back; above 1 it is out of reach and the bones straighten, with stretch making up
        // the gap by scaling the parent.
        double cos = (dd - l1 * l1 - l2 * l2) / (2 * l1 * l2);
        if (cos < -1) {
            cos = -1;
            a2 = std::numbers::pi * bend;
        } else if (cos > 1) {
            cos = 1;
            a2 = 0;
            if (stretch) {
                const double s = (std::sqrt(dd) / (l1 + l2) - 1) * alpha + 1;
                sx *= s;
                if (uniform)
                    sy *= s;
            }
        } else {
            a2 = std::acos(cos) * bend;
        }
        // The tip's position before the parent turns. The parent's angle is then the target's
        // direction less the tip's, found in one atan2 from their cross and dot products.
        const double a = l1 + l2 * cos, b = l2 * std::sin(a2);
        a1 = std::atan2(ty * a - tx * b, tx * a + ty * b);
        solved = true;
    }
    if (!solved) {
        // With uneven scales the child's tip moves on an ellipse centred l1 along the x axis, with
        // half axes a and b. Crossing it with the circle of the target's distance gives a
        // quadratic in x, whose coefficients are c2, c1 and c.
        const double a = psx * l2, b = psy * l2, aa = a * a, bb = b * b, ta = std::atan2(ty, tx);
        double c = bb * l1 * l1 + aa * dd - aa * bb;
        const double c1 = -2 * bb * l1, c2 = bb - aa, d = c1 * c1 - 4 * c2 * c;
        if (d >= 0) {
            double q = std::sqrt(d);
            // Giving the root the sign of c1 makes the sum below add two numbers of the same sign,
            // so no digits are lost to cancellation. The second root follows from c / q.
            if (c1 < 0)
                q = -q;
            q = -(c1 + q) * 0.5;
            const double r0 = q / c2, r1 = c / q;
            const double r = std::abs(r0) < std::abs(r1) ? r0 : r1;
            // A root beyond the target's distance has no real y on the circle, so it is left to
            // the fallback below.
            if (r * r <= dd) {
                y = std::sqrt(dd - r * r) * bend;
                a1 = ta - std::atan2(y, r);
                a2 = std::atan2(y / psy, (r - l1) / psx);
                solved = true;
            }
        }
        if (!solved) {
            // No crossing was found, so the tip nearest to the parent and the one farthest away
            // are sought instead. The search starts with the ellipse's ends on the x axis, at
            // angles of pi and 0.
            double minAngle = std::numbers::pi, minX = l1 - a, minDist = minX * minX, minY = 0;
            double maxAngle = 0, maxX = l1 + a, maxDist = maxX * maxX, maxY = 0;
            c = -a * l1 / (aa - bb);
            // Between the two ends the distance has a turning point only where this cosine exists,
            // and that point may be closer or farther than either end.
            if (c >= -1 && c <= 1) {
                c = std::acos(c);
                x = a * std::cos(c) + l1;
                y = b * std::sin(c);
                const double e = x * x + y * y;
                if (e < minDist)
                    minAngle = c, minDist = e, minX = x, minY = y;
                if (e > maxDist)
                    maxAngle = c, maxDist = e, maxX = x, maxY = y;
            }
            // The middle of the two squared distances decides: a target nearer than that gets the
            // closest tip, any other the farthest.
            if (dd <= (minDist + maxDist) * 0.5) {
                a1 = ta - std::atan2(minY * bend, minX);
                a2 = minAngle * bend;
            } else {
                a1 = ta - std::atan2(maxY * bend, maxX);
                a2 = maxAngle * bend;
            }
        }
    }
    // A child off the parent's x axis makes the first side slant by this angle. It is taken from
    // the parent's turn and given to the child's, so the two still add up to the solved pose.
    const double os = std::atan2(cy, cx) * s2;
    double rotation = parent.arotation;
    a1 = WrapOnce(ToDegrees(a1 - os) + os1 - rotation);
    // The parent must be set before the child, whose world transform is built from it. The
    // parent's shear is written as 0, so only the child keeps its own.
    SetApplied(parent, px, py, rotation + a1 * alpha, sx, sy, 0, 0);
    rotation = child.arotation;
    a2 = WrapOnce((ToDegrees(a2 + os) - child.ashearX) * s2 + os2 - rotation);
    SetApplied(child, cx, cy, rotation + a2 * alpha, child.ascaleX, child.ascaleY, child.ashearX, child.ashearY);
}

}  // namespace

void Skeleton::applyIk(IkConstraint& constraint)
{
    const IkConstraintData& d = *constraint.data;
    if (constraint.mix == 0)
        return;
    const Bone& target = bones[static_cast<std::size_t>(d.target)];
    Bone& parent = bones[static_cast<std::size_t>(d.bones.front())];
    // One bone takes compress and stretch but no softness or bend; two bones take softness, bend
    // and stretch but no compress. The first bone listed has to be the parent of the second.
    if (d.bones.size() < 2) {
        AimOne(parent, target.worldX, target.worldY, constraint.compress, constraint.stretch, d.uniform, constraint.mix);
        return;
    }
    AimTwo(parent, bones[static_cast<std::size_t>(d.bones[1])], target.worldX, target.worldY, constraint.bendDirection,
           constraint.stretch, d.uniform, constraint.softness, constraint.mix);
}

void Skeleton::applyTransform(TransformConstraint& constraint)
{
    const TransformConstraintData& d = *constraint.data;
    const Bone& target = bones[static_cast<std::size_t>(d.target)];
    for (const int index : d.bones) {
        Bone& bone = bones[static_cast<std::size_t>(index)];
        if (d.local) {
            // Relative adds the target's values on top of the bone's own, and scales multiply: a
            // target scale of 1.5 with no offset and a mix of 0.5 gives a factor of 1.25, while a
            // target scale of 1 changes nothing.
            if (d.relative) {
                bone.arotation += (target.arotation + d.offsetRotation) * constraint.mixRotate;
                bone.ax += (target.ax + d.offsetX) * constraint.mixX;
                bone.ay += (target.ay + d.offsetY) * constraint.mixY;
                bone.ascaleX *= (target.ascaleX - 1 + d.offsetScaleX) * constraint.mixScaleX + 1;
                bone.ascaleY *= (target.ascaleY - 1 + d.offsetScaleY) * constraint.mixScaleY + 1;
                bone.ashearY += (target.ashearY + d.offsetShearY) * constraint.mixShearY;
            } else {
                // Wrapping makes the blend take the shorter way: from -170 towards 170 the
                // difference of 340 becomes -20, so half a mix ends at -180 rather than at 0.
                bone.arotation += Wrap(target.arotation + d.offsetRotation - bone.arotation) * constraint.mixRotate;
                bone.ax += (target.ax + d.offsetX - bone.ax) * constraint.mixX;
                bone.ay += (target.ay + d.offsetY - bone.ay) * constraint.mixY;
                bone.ascaleX += (target.ascaleX + d.offsetScaleX - bone.ascaleX) * constraint.mixScaleX;
                bone.ascaleY += (target.ascaleY + d.offsetScaleY - bone.ascaleY) * constraint.mixScaleY;
                bone.ashearY += (target.ashearY + d.offsetShearY - bone.ashearY) * constraint.mixShearY;
            }
            // Local mode changed the applied values, so the world matrix follows from them. World
            // mode below goes the other way and ends with updateAppliedTransform.
            bone.updateWorldTransform();
            continue;
        }
        // World: the bone's axes and origin move toward (or, relative, by) the target's. A mirrored
        // target turns the rotation and shear offsets the other way.
        const double upDet = (target.a * target.d - target.b * target.c) * (Bone::isYDown() ? -1 : 1);
        const float mirror = upDet > 0 ? 1.0f : -1.0f;
        const float offsetRotation = d.offsetRotation * mirror, offsetShearY = d.offsetShearY * mirror;
        const float turn = d.relative ? target.worldRotationX() + offsetRotation
                                      : Wrap(target.worldRotationX() + offsetRotation - bone.worldRotationX());
        if (constraint.mixRotate != 0)
            RotateWorld(bone, turn * constraint.mixRotate);
        float tx = 0, ty = 0;
        // The offset is a point in the target's own space, so it turns and scales with the target.
        target.localToWorld(d.offsetX, d.offsetY, tx, ty);
        if (d.relative) {
            bone.worldX += tx * constraint.mixX;
            bone.worldY += ty * constraint.mixY;
        } else {
            bone.worldX += (tx - bone.worldX) * constraint.mixX;
            bone.worldY += (ty - bone.worldY) * constraint.mixY;
        }
        const auto scaleAxis = [&](double& p, double& q, float targetLength, float offset, float mix) {
            const float length = std::hypot(p, q);
            // An axis with almost no length has no direction to scale along, and dividing by that
            // length would blow up.
            if (mix == 0 || length < 1e-5f)
                return;
            // Without relative the length moves towards the target's: from 1 to 2 with a mix of
            // 0.5 gives 1.5. With relative the target's scale acts as a factor on the bone's own
            // length.
            const float wanted = d.relative ? length * ((targetLength - 1 + offset) * mix + 1)
                                            : length + (targetLength + offset - length) * mix;
            p *= wanted / length;
            q *= wanted / length;
        };
        scaleAxis(bone.a, bone.c, std::hypot(target.a, target.c), d.offsetScaleX, constraint.mixScaleX);
        scaleAxis(bone.b, bone.d, std::hypot(target.b, target.d), d.offsetScaleY, constraint.mixScaleY);
        if (constraint.mixShearY != 0) {
            // Shear: how far the y axis stands from the x axis, less a right angle (as the world counts).
            const float sign = Bone::isYDown() ? -1.0f : 1.0f;
            // Axes at a right angle give 0. The right angle is -90 when world y grows downwards,
            // so the sign keeps an unsheared bone at 0 in both cases.
            const auto shear = [sign](const Bone& b) {
                return Wrap(ToDegrees(std::atan2(b.d, b.b) - std::atan2(b.c, b.a)) - 90 * sign);
            };
            const float own = shear(bone);
            const float by = d.relative ? shear(target) + offsetShearY * sign
                                        : Wrap(shear(target) + offsetShearY * sign - own);
            // Only the y axis is set anew, starting from the x axis as rotation and scaling left
            // it. Its length is kept, so the scale just applied survives.
            const float angle = std::atan2(bone.c, bone.a) + ToRadians(own + 90 * sign + by * constraint.mixShearY);
            const float length = std::hypot(bone.b, bone.d);
            bone.b = std::cos(angle) * length;
            bone.d = std::sin(angle) * length;
        }
        bone.updateAppliedTransform();
    }
}

}  // namespace zav::Spine

namespace zav::Spine {

namespace {

constexpr float kEpsilon = 0.00001f;

// A point on a path, and the direction (radians) there.
struct PathPoint {
    float x = 0, y = 0, angle = 0;
};

// Before the start, along the line from the first point to its handle; (x1, y1) is the end.
PathPoint Beyond(float distance, float x0, float y0, float x1, float y1, bool fromEnd)
{
    // The line runs from the first point to the second in both cases; fromEnd only picks where the
    // distance starts. A distance before the start is negative, so it steps backwards from there.
    const float angle = std::atan2(y1 - y0, x1 - x0);
    const float bx = fromEnd ? x1 : x0, by = fromEnd ? y1 : y0;
    return {bx + distance * std::cos(angle), by + distance * std::sin(angle), angle};
}

// The point at t on one cubic curve; its tangent only when asked, else the line to its first handle.
PathPoint OnCurve(float t, const float* w, bool tangent)
{
    const float x1 = w[0], y1 = w[1], cx1 = w[2], cy1 = w[3], cx2 = w[4], cy2 = w[5], x2 = w[6], y2 = w[7];
    // A curve of no length makes the caller divide 0 by 0, so a NaN is answered with the start
    // point instead of spreading into the bones.
    if (t < kEpsilon || std::isnan(t))
        return {x1, y1, std::atan2(cy1 - y1, cx1 - x1)};
    const float tt = t * t, ttt = tt * t, u = 1 - t, uu = u * u, uuu = uu * u, ut = u * t, ut3 = ut * 3;
    const float uut3 = u * ut3, utt3 = ut3 * t;
    PathPoint out{x1 * uuu + cx1 * uut3 + cx2 * utt3 + x2 * ttt, y1 * uuu + cy1 * uut3 + cy2 * utt3 + y2 * ttt, 0};
    // Not asked for, the angle stays 0 here; only the early return above gives one regardless.
    if (tangent) {
        // The direction runs from the point at t on the quadratic through the first three points
        // to the point on the curve, which lies along the tangent. Close to the start these two
        // nearly coincide, so the first handle is used instead.
        if (t < 0.001f)
            out.angle = std::atan2(cy1 - y1, cx1 - x1);
        else
            out.angle = std::atan2(out.y - (y1 * uu + cy1 * ut * 2 + cy2 * tt), out.x - (x1 * uu + cx1 * ut * 2 + cx2 * tt));
    }
    return out;
}

// The length of a curve as the sum of `pieces` chords (4 or 10), each piece's end lengths into out.
float CurveLength(const float* w, int pieces, float* out)
{
    const float x1 = w[0], y1 = w[1], cx1 = w[2], cy1 = w[3], cx2 = w[4], cy2 = w[5], x2 = w[6], y2 = w[7];
    const float h = 1.0f / static_cast<float>(pieces);
    // Forward differences of the cubic at steps of h.
    const float tmpx = (x1 - cx1 * 2 + cx2) * 3 * h * h, tmpy = (y1 - cy1 * 2 + cy2) * 3 * h * h;
    const float dddfx = ((cx1 - cx2) * 3 - x1 + x2) * 6 * h * h * h, dddfy = ((cy1 - cy2) * 3 - y1 + y2) * 6 * h * h * h;
    float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
    // This is exactly the first chord. Each round then reaches the next chord by additions alone,
    // without evaluating the cubic again.
    float dfx = (cx1 - x1) * 3 * h + tmpx + dddfx * 0.16666667f, dfy = (cy1 - y1) * 3 * h + tmpy + dddfy * 0.16666667f;
    float length = 0;
    for (int i = 0; i < pieces; ++i) {
        length += std::sqrt(dfx * dfx + dfy * dfy);
        // The entries are running totals, not single chords, and out needs room for `pieces` of
        // them.
        if (out)
            out[i] = length;
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
    }
    return length;
}

}  // namespace

// Replaces out with two floats per vertex in world space, so callers may reuse a buffer. The bones
// involved must be posed already. A deform whose size does not match the attachment is ignored.
void Skeleton::worldVertices(const Slot& slot, const Attachment& a, std::vector<float>& out) const
{
    out.clear();
    const bool deformed = !slot.deform.empty();
    if (!a.weighted) {
        const std::size_t count = a.vertices.size() / 2;
        for (std::size_t i = 0; i < count; ++i) {
            float x = a.vertices[i * 2], y = a.vertices[i * 2 + 1];
            if (deformed && slot.deform.size() == a.vertices.size()) {
                x += slot.deform[i * 2];
                y += slot.deform[i * 2 + 1];
            }
            float wx = 0, wy = 0;
            slot.bone->localToWorld(x, y, wx, wy);
            out.insert(out.end(), {wx, wy});
        }
        return;
    }
    // A weighted deform holds an offset for each bone weight, not for each vertex, so it is
    // indexed by w like the weights themselves.
    const bool weightDeform = deformed && slot.deform.size() == a.weights.size() * 2;
    std::size_t w = 0;
    // Each count says how many of the next weights belong to one vertex, and w runs on across
    // vertices. Places of 10 and 20 with weights 0.25 and 0.75 blend to 17.5.
    for (const int count : a.boneCounts) {
        float vx = 0, vy = 0;
        for (int n = 0; n < count; ++n, ++w) {
            const Attachment::Weight& weight = a.weights[w];
            float x = weight.x, y = weight.y;
            if (weightDeform) {
                x += slot.deform[w * 2];
                y += slot.deform[w * 2 + 1];
            }
            float wx = 0, wy = 0;
            bones[static_cast<std::size_t>(weight.bone)].localToWorld(x, y, wx, wy);
            vx += wx * weight.weight;
            vy += wy * weight.weight;
        }
        out.insert(out.end(), {vx, vy});
    }
}

// Walks along the path by the given spaces and returns x, y and angle for each stop. Distances
// before or beyond an open path continue in a straight line; on a closed one they wrap round.
std::vector<float> Skeleton::pathPositions(const Slot& slot, const Attachment& path, const PathConstraint& constraint,
                                           const std::vector<float>& spaces, bool tangents) const
{
    const PathConstraintData& d = *constraint.data;
    const std::size_t count = spaces.size();
    // The two extra floats let applyPath read a next point after its last bone in tangent mode,
    // where there are only as many stops as bones.
    std::vector<float> out(count * 3 + 2, 0.0f), all;
    worldVertices(slot, path, all);
    const bool closed = path.closed;
    std::size_t curveCount = all.size() / 6;
    // The points and handles in curve order: point, handle, handle, point, ...
    std::vector<float> world;
    // Vertices come as handle, point, handle. A closed path drops the first handle and repeats it
    // with the first point at the end, which makes the curve back to the start.
    if (closed) {
        world.assign(all.begin() + 2, all.end());
        world.insert(world.end(), all.begin(), all.begin() + 4);
    } else {
        if (curveCount == 0 || all.size() < 8)
            return out;
        // The outer handles of an open path shape no curve. Three groups of 6 floats give 2 curves
        // and 14 floats.
        --curveCount;
        world.assign(all.begin() + 2, all.end() - 2);
    }
    std::vector<float> curves(curveCount);
    float pathLength = 0;
    // Both branches fill curves with running totals, which the search below relies on. Four chords
    // are enough to tell the curves apart; the one a stop falls on is measured again with ten.
    if (path.constantSpeed) {
        for (std::size_t c = 0; c < curveCount; ++c)
            curves[c] = pathLength += CurveLength(&world[c * 6], 4, nullptr);
    } else {
        // The file's lengths; the last curve of an open path is not one.
        if (path.lengths.size() < curveCount || curveCount == 0)
            return out;
        for (std::size_t c = 0; c < curveCount; ++c)
            curves[c] = path.lengths[c];
        pathLength = curves.back();
    }
    float position = constraint.position;
    if (d.positionMode == PathConstraintData::Position::percent)
        position *= pathLength;
    // Proportional spaces arrive from applyPath adding up to count times the spacing, so dividing
    // by the count makes a spacing of 1 span the whole path.
    float multiplier = 1;
    if (d.spacingMode == PathConstraintData::Spacing::percent)
        multiplier = pathLength;
    else if (d.spacingMode == PathConstraintData::Spacing::proportional)
        multiplier = pathLength / static_cast<float>(count);
    float segments[10] = {};
    float curveLength = 0;
    long previous = -1;
    std::size_t curve = 0;
    int segment = 0;
    const std::size_t last = world.size() - 4;
    for (std::size_t i = 0, o = 0; i < count; ++i, o += 3) {
        const float space = spaces[i] * multiplier;
        position += space;
        float p = position;
        PathPoint point;
        if (closed) {
            p = std::fmod(p, pathLength);
            if (p < 0)
                p += pathLength;
            // Wrapping can bring a stop back before the previous one, so the search starts again
            // from the first curve.
            curve = 0;
        } else if (p < 0) {
            point = Beyond(p, world[0], world[1], world[2], world[3], false);
            out[o] = point.x, out[o + 1] = point.y, out[o + 2] = point.angle;
            continue;
        } else if (p > pathLength) {
            point = Beyond(p - pathLength, world[last], world[last + 1], world[last + 2], world[last + 3], true);
            out[o] = point.x, out[o + 1] = point.y, out[o + 2] = point.angle;
            continue;
        }
        // Finds the curve holding p and turns p into a fraction of it: with totals 100 and 250, p
        // = 175 is on curve 1 at 75 / 150 = 0.5. The last curve is taken without a test, so
        // rounding cannot run past the end.
        for (;; ++curve) {
            if (curve + 1 < curveCount && p > curves[curve])
                continue;
            p = curve == 0 ? p / curves[0] : (p - curves[curve - 1]) / (curves[curve] - curves[curve - 1]);
            break;
        }
        const float* w = &world[curve * 6];
        if (path.constantSpeed) {
            // Constant speed: the place along the curve by its length in ten chords.
            if (static_cast<long>(curve) != previous) {
                // The chord table is kept while successive stops fall on the same curve, and
                // segment restarts with each new table.
                previous = static_cast<long>(curve);
                curveLength = CurveLength(w, 10, segments);
                segment = 0;
            }
            // Turns the fraction into a distance, finds the chord it falls on, and takes the curve
            // parameter from there: halfway along chord 3 gives 3.5, and so t = 0.35.
            p *= curveLength;
            for (;; ++segment) {
                if (segment < 9 && p > segments[segment])
                    continue;
                p = segment == 0 ? p / segments[0]
                                 : static_cast<float>(segment) + (p - segments[segment - 1]) / (segments[segment] - segments[segment - 1]);
                break;
            }
            p *= 0.1f;
        }
        // A stop with no space before it coincides with the last one, so applyPath cannot aim from
        // one to the other and uses this tangent instead.
        point = OnCurve(p, w, tangents || (i > 0 && space < kEpsilon));
        out[o] = point.x, out[o + 1] = point.y, out[o + 2] = point.angle;
    }
    return out;
}

// Places a chain of bones along a path: works out the distance between stops, has pathPositions
// turn them into points, then moves, scales and turns each bone in the world by the mixes.
void Skeleton::applyPath(PathConstraint& constraint)
{
    const PathConstraintData& d = *constraint.data;
    const Slot& slot = slots[static_cast<std::size_t>(d.target)];
    if (!slot.attachment || slot.attachment->type != Attachment::Type::path || d.bones.empty())
        return;
    const float mixRotate = constraint.mixRotate, mixX = constraint.mixX, mixY = constraint.mixY;
    if (mixRotate == 0 && mixX == 0 && mixY == 0)
        return;
    const bool tangents = d.rotateMode == PathConstraintData::Rotate::tangent;
    const bool scale = d.rotateMode == PathConstraintData::Rotate::chainScale;
    // In the chain modes each bone aims at the next stop, so one more stop than bones is needed.
    // Tangent mode takes the angle at the bone's own stop.
    const std::size_t boneCount = d.bones.size(), spacesCount = tangents ? boneCount : boneCount + 1;
    std::vector<float> spaces(spacesCount, 0.0f), lengths(boneCount, 0.0f);
    const float spacing = constraint.spacing;
    const auto worldLength = [&](std::size_t i) {
        const Bone& bone = bones[static_cast<std::size_t>(d.bones[i])];
        const float x = bone.data->length * bone.a, y = bone.data->length * bone.c;
        return std::sqrt(x * x + y * y);
    };
    if (d.spacingMode == PathConstraintData::Spacing::percent) {
        if (scale)
            for (std::size_t i = 0; i + 1 < spacesCount; ++i)
                lengths[i] = worldLength(i);
        std::fill(spaces.begin() + 1, spaces.end(), spacing);
    } else {
        float sum = 0;
        for (std::size_t i = 0; i + 1 < spacesCount; ++i) {
            const float setup = bones[static_cast<std::size_t>(d.bones[i])].data->length;
            // A bone with no length takes the plain spacing, since the formulas below divide by
            // its setup length.
            if (setup < kEpsilon) {
                spaces[i + 1] = spacing;
                continue;
            }
            const float length = worldLength(i);
            lengths[i] = length;
            if (d.spacingMode == PathConstraintData::Spacing::proportional) {
                spaces[i + 1] = length;
                sum += length;
            } else {
                const bool byLength = d.spacingMode == PathConstraintData::Spacing::length;
                // A bone of setup length 50 that is 100 long in the world, with spacing 10, gets
                // 60 * 2 = 120 by length and 10 * 2 = 20 otherwise.
                spaces[i + 1] = (byLength ? setup + spacing : spacing) * length / setup;
            }
        }
        if (d.spacingMode == PathConstraintData::Spacing::proportional && sum > 0) {
            // Scales the bone lengths so that together they equal the number of stops times the
            // spacing, which pathPositions then maps onto the path's length.
            sum = static_cast<float>(spacesCount) / sum * spacing;
            for (std::size_t i = 1; i < spacesCount; ++i)
                spaces[i] *= sum;
        }
    }
    const std::vector<float> positions = pathPositions(slot, *slot.attachment, constraint, spaces, tangents);
    float boneX = positions[0], boneY = positions[1], offsetRotation = d.offsetRotation;
    bool tip = false;
    if (offsetRotation == 0) {
        tip = d.rotateMode == PathConstraintData::Rotate::chain;
    } else {
        const Bone& p = *slot.bone;
        // Follows the sign of the slot bone's determinant, so the offset turns the other way when
        // that bone is mirrored in world space.
        offsetRotation = ToRadians(offsetRotation) * (p.a * p.d - p.b * p.c > 0 ? 1.0f : -1.0f);
    }
    for (std::size_t i = 0, p = 3; i < boneCount; ++i, p += 3) {
        Bone& bone = bones[static_cast<std::size_t>(d.bones[i])];
        bone.worldX += (boneX - bone.worldX) * mixX;
        bone.worldY += (boneY - bone.worldY) * mixY;
        const float x = positions[p], y = positions[p + 1], dx = x - boneX, dy = y - boneY;
        if (scale && lengths[i] >= kEpsilon) {
            // Stretches the x axis so the bone spans the gap to the next stop: a gap of 120 for a
            // length of 100 gives 1.2 at full mix. The rotation mix governs this too.
            const float s = (std::sqrt(dx * dx + dy * dy) / lengths[i] - 1) * mixRotate + 1;
            bone.a *= s;
            bone.c *= s;
        }
        boneX = x;
        boneY = y;
        if (mixRotate > 0) {
            const float a = bone.a, b = bone.b, c = bone.c, dd = bone.d;
            float r = tangents ? positions[p - 1] : spaces[i + 1] < kEpsilon ? positions[p + 2] : std::atan2(dy, dx);
            r -= std::atan2(c, a);
            if (tip) {
                // A chain's next bone starts where this one's tip ends up.
                const float cos = std::cos(r), sin = std::sin(r), length = bone.data->length;
                // At full mix this amounts to the bone's old start plus its turned length, so the
                // next bone joins onto the tip even where it leaves the path. At lower mixes it
                // lies between that tip and the stop.
                boneX += (length * (cos * a - sin * c) - dx) * mixRotate;
                boneY += (length * (sin * a + cos * c) - dy) * mixRotate;
            } else {
                r += offsetRotation;
            }
            // Wrapped before the mix is applied, so a partial mix turns the shorter way.
            if (r > kPi)
                r -= 2 * kPi;
            else if (r < -kPi)
                r += 2 * kPi;
            r *= mixRotate;
            const float cos = std::cos(r), sin = std::sin(r);
            bone.a = cos * a - sin * c;
            bone.b = cos * b - sin * dd;
            bone.c = sin * a + cos * c;
            bone.d = sin * b + cos * dd;
        }
        bone.updateAppliedTransform();
    }
}

// Drops all built-up motion and starts counting from the current time, so the time before the
// reset is not simulated. The flag makes the next simulated call record where the bone is instead
// of treating its place as a sudden move.
void Skeleton::resetPhysics(PhysicsConstraint& c) const
{
    c.remaining = 0;
    c.lastTime = time;
    c.reset = true;
    c.xOffset = c.xVelocity = c.yOffset = c.yVelocity = 0;
    c.rotateOffset = c.rotateVelocity = c.scaleOffset = c.scaleVelocity = 0;
}

void Skeleton::applyPhysics(PhysicsConstraint& c, Physics mode)
{
    const PhysicsConstraintData& d = *c.data;
    const float mix = c.mix;
    if (mix == 0 || mode == Physics_None)
        return;
    Bone& bone = bones[static_cast<std::size_t>(d.bone)];
    const bool moveX = d.x > 0, moveY = d.y > 0, turns = d.rotate > 0 || d.shearX > 0, stretches = d.scaleX > 0;
    const float length = bone.data->length;
    const float skeletonY = Bone::isYDown() ? -1.0f : 1.0f;
    // Not a return: the rest of the function runs as for an update, with all offsets at zero.
    if (mode == Physics_Reset)
        resetPhysics(c);
    // Shows the offsets as they are, without advancing time or changing the stored state.
    if (mode == Physics_Pose) {
        if (moveX)
            bone.worldX += c.xOffset * mix * d.x;
        if (moveY)
            bone.worldY += c.yOffset * mix * d.y;
    } else {
        // Time that runs backwards counts as none, so the simulation is never asked to undo steps.
        const double delta = std::max(time - c.lastTime, 0.0);
        c.remaining += delta;
        c.lastTime = time;
        const float bx = bone.worldX, by = bone.worldY;
        if (c.reset) {
            c.reset = false;
            c.ux = bx;
            c.uy = by;
        } else {
            // Time is spent in fixed steps and the rest is kept for the next call: 0.04 s at a
            // step of 1/60 makes two steps and leaves about 0.0067. The step has to be above zero,
            // or the loops below would not end.
            double left = c.remaining;
            const double step = d.step;
            const float t = static_cast<float>(step), inertia = c.inertia, scale = data->referenceScale;
            // How far the bone may have moved in this frame's time, at most the limit per second.
            const float q = d.limit * static_cast<float>(delta);
            // Marks the damping as not worked out yet, so the rotation part computes it only if
            // the translation part did not.
            float damping = -1;
            const float wind = c.wind * scale, gravity = c.gravity * scale * skeletonY;
            if (moveX || moveY) {
                // Inertia keeps part of where the bone was: it lags behind its pose, on a spring.
                if (moveX) {
                    // A bone that moved from 100 to 110 with an inertia of 0.5 gets an offset of
                    // -5, so it is shown at 105 when mix and x are 1 and the limit allows it.
                    c.xOffset += std::clamp((c.ux - bx) * inertia, -q, q);
                    c.ux = bx;
                }
                if (moveY) {
                    c.yOffset += std::clamp((c.uy - by) * inertia, -q, q);
                    c.uy = by;
                }
                if (left >= step) {
                    // The damping is given per sixtieth of a second; the power converts it to the
                    // step in use.
                    damping = std::pow(c.damping, 60 * t);
                    const float m = c.massInverse * t, e = c.strength;
                    do {
                        if (moveX) {
                            // The velocity is updated first and the offset moves by the new value,
                            // which keeps the spring steadier than using the old one.
                            c.xVelocity += (wind - c.xOffset * e) * m;
                            c.xOffset += c.xVelocity * t;
                            c.xVelocity *= damping;
                        }
                        if (moveY) {
                            c.yVelocity -= (gravity + c.yOffset * e) * m;
                            c.yOffset += c.yVelocity * t;
                            c.yVelocity *= damping;
                        }
                        left -= step;
                    } while (left >= step);
                }
                if (moveX)
                    bone.worldX += c.xOffset * mix * d.x;
                if (moveY)
                    bone.worldY += c.yOffset * mix * d.y;
            }
            if (turns || stretches) {
                const float ca = std::atan2(bone.c, bone.a);
                float cos = 0, sin = 0, mr = 0;
                // How far the origin is now from where the last simulated call left it, held to
                // the same limit as the translation.
                const float dx = std::clamp(static_cast<float>(c.cx - bone.worldX), -q, q);
                const float dy = std::clamp(static_cast<float>(c.cy - bone.worldY), -q, q);
                if (turns) {
                    // The tip lags where it was: the turn towards it, less the turn already kept.
                    mr = (d.rotate + d.shearX) * mix;
                    float r = std::atan2(dy + c.ty, dx + c.tx) - ca - c.rotateOffset * mr;
                    // The ceil term wraps the angle into -pi to pi, so 270 degrees becomes -90 and
                    // the tip swings the shorter way.
                    c.rotateOffset += (r - std::ceil(r / (2 * kPi) - 0.5f) * 2 * kPi) * inertia;
                    r = c.rotateOffset * mr + ca;
                    cos = std::cos(r);
                    sin = std::sin(r);
                    if (stretches) {
                        r = length * bone.worldScaleX();
                        if (r > 0)
                            c.scaleOffset += (dx * cos + dy * sin) * inertia / r;
                    }
                } else {
                    cos = std::cos(ca);
                    sin = std::sin(ca);
                    const float r = length * bone.worldScaleX();
                    if (r > 0)
                        c.scaleOffset += (dx * cos + dy * sin) * inertia / r;
                }
                // The translation loop has already used up its copy, so the count starts again
                // here and both kinds of spring cover the same stretch of time.
                left = c.remaining;
                if (left >= step) {
                    if (damping == -1)
                        damping = std::pow(c.damping, 60 * t);
                    // Here wind and gravity count unscaled (the turn against the bone's length
                    // in reference units); only the translation springs take them scaled.
                    const float m = c.massInverse * t, e = c.strength, h = length / scale;
                    const float ownWind = c.wind, ownGravity = c.gravity * skeletonY;
                    while (true) {
                        left -= step;
                        if (stretches) {
                            c.scaleVelocity += (ownWind * cos - ownGravity * sin - c.scaleOffset * e) * m;
                            c.scaleOffset += c.scaleVelocity * t;
                            c.scaleVelocity *= damping;
                        }
                        if (turns) {
                            c.rotateVelocity -= ((ownWind * sin + ownGravity * cos) * h + c.rotateOffset * e) * m;
                            c.rotateOffset += c.rotateVelocity * t;
                            c.rotateVelocity *= damping;
                            // Leaves before refreshing cos and sin, which only a further step
                            // would need.
                            if (left < step)
                                break;
                            const float r = c.rotateOffset * mr + ca;
                            cos = std::cos(r);
                            sin = std::sin(r);
                        } else if (left < step) {
                            break;
                        }
                    }
                }
            }
            // Stored once, after both loops, so the unused part of a step is carried over and not
            // counted twice.
            c.remaining = left;
        }
        c.cx = bone.worldX;
        c.cy = bone.worldY;
    }
    if (turns) {
        // Rotate turns both axes, shearX the x axis alone.
        const float o = c.rotateOffset * mix;
        const auto turn = [](double& p, double& q, double radians) {
            const double cos = std::cos(radians), sin = std::sin(radians), x = p;
            p = cos * x - sin * q;
            q = sin * x + cos * q;
        };
        // With an offset of 10 degrees, rotate 1 and shearX 0.5, the y axis turns by 10 and the x
        // axis by 15.
        if (d.shearX > 0) {
            float r = 0;
            if (d.rotate > 0) {
                r = o * d.rotate;
                turn(bone.b, bone.d, r);
            }
            turn(bone.a, bone.c, r + o * d.shearX);
        } else {
            turn(bone.a, bone.c, o * d.rotate);
            turn(bone.b, bone.d, o * d.rotate);
        }
    }
    if (stretches) {
        // Only the x axis is stretched, so the bone grows longer but not wider.
        const float s = 1 + c.scaleOffset * mix * d.scaleX;
        bone.a *= s;
        bone.c *= s;
    }
    if (mode != Physics_Pose) {
        // Keeps the tip relative to the origin after all offsets are applied. The next call
        // compares the bone's pose with it to find how far the tip lags.
        c.tx = length * bone.a;
        c.ty = length * bone.c;
    }
    bone.updateAppliedTransform();
}

void Skeleton::setDrawOrder(const std::vector<int>& order)
{
    drawOrder.clear();
    // A list of the wrong size falls back to the setup order. Otherwise indices out of range are
    // dropped, and repeated ones are not filtered out.
    if (order.size() != slots.size()) {
        for (Slot& slot : slots)
            drawOrder.push_back(&slot);
        return;
    }
    for (const int index : order)
        if (index >= 0 && static_cast<std::size_t>(index) < slots.size())
            drawOrder.push_back(&slots[static_cast<std::size_t>(index)]);
}

// Shows the named attachment as the worn skin resolves it, or none for an empty name. A slot index
// out of range is ignored.
void Skeleton::setAttachment(int slot, const std::string& name)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size())
        return;
    Slot& s = slots[static_cast<std::size_t>(slot)];
    const Attachment* next = name.empty() ? nullptr : data->getAttachment(slot, name, skin);
    // The deform and the sequence index belong to one attachment, so they go when it changes.
    // Setting the same attachment again keeps them.
    if (next != s.attachment) {
        s.deform.clear();
        s.sequenceIndex = -1;
    }
    s.attachment = next;
}

// Returns false for an unknown name and leaves everything as it was.
bool Skeleton::setSkin(std::string_view name)
{
    const int found = data->findSkin(name);
    if (found < 0)
        return false;
    const int old = skin;
    skin = found;
    // Has to follow the change of index, since it reads the new skin's bones and constraints.
    updateActive();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const int slot = static_cast<int>(i);
        // From the default skin the setup attachments come from the new one; else what the old
        // skin showed gives way to the new skin's of the same name.
        if (old == 0) {
            if (!slots[i].data->attachment.empty())
                if (const Attachment* same = data->skins[static_cast<std::size_t>(skin)].find(slot, slots[i].data->attachment))
                    slots[i].attachment = same;
        } else if (slots[i].attachment &&
                   data->skins[static_cast<std::size_t>(old)].find(slot, slots[i].attachment->key) == slots[i].attachment) {
            // Where the new skin has nothing under the same key, the slot keeps showing what it
            // had.
            if (const Attachment* same = data->skins[static_cast<std::size_t>(skin)].find(slot, slots[i].attachment->key))
                slots[i].attachment = same;
        }
    }
    return true;
}

}  // namespace zav::Spine
