/*
 * Turns an animation's keyed timelines into a pose on a skeleton and reports the events that
 * playback passes. Animation::apply wraps or clamps the track time, finds the current key of each
 * timeline, and writes either that key's own data or numbers blended towards the next key into the
 * skeleton's slots, bones and constraints. Timeline::valuesAt does the blending for numeric kinds,
 * while deform keys get one fraction for all their vertices. Animation::fire covers what apply
 * passes over, event and physics reset keys, because those depend on the stretch of time played
 * and not on a single moment. The animation itself is never changed: the results live in the
 * skeleton and the caller's event list.
 */
#include "Platform/Spine/Animation.h"

#include <algorithm>
#include <cmath>

#include "Platform/Spine/PosedValues.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

// The value of a cubic curve from (x0, y0) to (x3, y3) with inner points 1 and 2 at x.
float BezierAt(float x, float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
{
    const auto at = [](float s, float p0, float p1, float p2, float p3) {
        const float r = 1 - s;
        return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
    };
    // The tool plays a curve as the ten straight pieces between its points at s = 0, 0.1, ... 1.
    float px = x0, py = y0;
    // Walks the pieces until one ends at or after x, then interpolates along it. The last piece
    // ends on the exact end point, so rounding in the cubic cannot shift the value there. A piece
    // without width gives its end value, which avoids a division by zero.
    for (int i = 1; i <= 10; ++i) {
        const float s = static_cast<float>(i) / 10;
        const float qx = i == 10 ? x3 : at(s, x0, x1, x2, x3), qy = i == 10 ? y3 : at(s, y0, y1, y2, y3);
        if (x <= qx || i == 10)
            return qx > px ? py + (qy - py) * (x - px) / (qx - px) : qy;
        px = qx, py = qy;
    }
    return y3;
}

// Index of the last key at or before the time; -1 before the first. The time is compared in the
// track's own precision: a key at 1/30 s held as a float lies just after the second step of 1/60 s.
int KeyAt(const std::vector<Key>& keys, double time)
{
    // Keys must be sorted by time. Of keys that share a time the last one wins: with keys at 0,
    // 0.5, 0.5 and 1, time 0.5 finds index 2.
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](double t, const Key& key) { return t < key.time; });
    return static_cast<int>(after - keys.begin()) - 1;
}

// How far between key i and the next the time is, 0 to 1, along key i's curve (deform keys).
float FractionAt(const std::vector<Key>& keys, int i, float time)
{
    const Key& from = keys[static_cast<std::size_t>(i)];
    // The last key has nothing to blend towards and a stepped key holds, so both give 0. The
    // deform code in apply relies on this: a fraction above 0 means that key i + 1 exists.
    if (static_cast<std::size_t>(i) + 1 == keys.size() || from.curve == Key::Curve::stepped)
        return 0;
    const Key& to = keys[static_cast<std::size_t>(i) + 1];
    // The curve runs from 0 to 1 in y, so its result is the fraction itself. A curved key with
    // fewer than four numbers is blended linearly instead.
    if (from.curve == Key::Curve::bezier && from.bezier.size() >= 4) {
        const float* c = from.bezier.data();
        return BezierAt(time, from.time, 0, c[0], c[1], c[2], c[3], to.time, 1);
    }
    const float span = to.time - from.time;
    return span > 0 ? (time - from.time) / span : 1.0f;
}

// The frame a sequence key shows at a time after it.
int SequenceFrame(const Key& key, float time, int count)
{
    // An empty sequence gives -1, which also keeps the modulo by count below from dividing by
    // zero.
    if (count <= 0)
        return -1;
    int index = key.index;
    const auto mode = static_cast<SequenceMode>(key.intValue);
    // Each delay that has passed since the key moves one frame on from the key's index. The small
    // addition keeps a quotient just under a whole number from losing a frame: 2.99995 counts as
    // 3.
    if (mode != SequenceMode::hold && key.delay > 0)
        index += static_cast<int>((time - key.time) / key.delay + 1e-4f);
    const int last = count - 1;
    // Length of a there-and-back run, in which each end frame shows once. With 4 frames it is 6,
    // and indexes 0 to 6 show 0, 1, 2, 3, 2, 1, 0. A single frame makes it 0, which the ping-pong
    // modes check before taking the modulo.
    const int bounce = 2 * last;
    switch (mode) {
    case SequenceMode::hold:
        return std::min(index, last);
    case SequenceMode::once:
        return std::min(index, last);
    case SequenceMode::loop:
        return index % count;
    case SequenceMode::pingpong:
        index = bounce > 0 ? index % bounce : 0;
        return index > last ? bounce - index : index;
    case SequenceMode::onceReverse:
        return std::max(last - index, 0);
    case SequenceMode::loopReverse:
        return last - index % count;
    case SequenceMode::pingpongReverse:
        // Starting at the last frame runs the same cycle backwards first: with 4 frames, indexes 0
        // to 4 show 3, 2, 1, 0, 1.
        index = bounce > 0 ? (index + last) % bounce : 0;
        return index > last ? bounce - index : index;
    }
    return -1;
}

// A timeline made for one attachment also acts on another whose timelineAttachment points to it. A
// null on either side means no match, so callers may use the timeline's attachment after a true
// result.
bool Shows(const Slot& slot, const Attachment* attachment)
{
    return slot.attachment && attachment &&
           (slot.attachment == attachment || slot.attachment->timelineAttachment == attachment);
}

// The physics value kinds stand in the order of the fields they key, inertia to mix; -1 for any
// other kind.
int PhysicsField(Timeline::Kind kind)
{
    using Kind = Timeline::Kind;
    return kind >= Kind::physicsInertia && kind <= Kind::physicsMix
               ? static_cast<int>(kind) - static_cast<int>(Kind::physicsInertia)
               : -1;
}

}  // namespace

// How many leading entries of a key's values are blended, each with its own curve. Kinds that
// apply takes straight from the key give 0. For ik the two are mix and softness; its other
// settings are not blended.
int Timeline::valueCount() const
{
    if (PhysicsField(kind) >= 0)
        return 1;
    switch (kind) {
    case Kind::rotate:
    case Kind::translateX:
    case Kind::translateY:
    case Kind::scaleX:
    case Kind::scaleY:
    case Kind::shearX:
    case Kind::shearY:
    case Kind::alpha:
    case Kind::pathPosition:
    case Kind::pathSpacing:
    case Kind::deform:
        return 1;
    case Kind::translate:
    case Kind::scale:
    case Kind::shear:
    case Kind::ik:
        return 2;
    case Kind::rgb:
    case Kind::pathMix:
        return 3;
    case Kind::rgba:
        return 4;
    case Kind::rgb2:
    case Kind::transform:
        return 6;
    case Kind::rgba2:
        return 7;
    default:
        return 0;
    }
}

// Needs at least one key. Before the first key it gives that key's values; at the last key or a
// stepped one it gives the key's values unblended.
std::array<float, 8> Timeline::valuesAt(double trackTime) const
{
    const int i = KeyAt(keys, trackTime);
    const auto time = static_cast<float>(trackTime);
    if (i < 0)
        return keys.front().values;
    const Key& from = keys[static_cast<std::size_t>(i)];
    if (static_cast<std::size_t>(i) + 1 == keys.size() || from.curve == Key::Curve::stepped)
        return from.values;
    const Key& to = keys[static_cast<std::size_t>(i) + 1];
    const float span = to.time - from.time;
    // Entries past valueCount stay 0 in a blended result.
    std::array<float, 8> out{};
    for (int v = 0; v < valueCount(); ++v) {
        const float a = from.values[static_cast<std::size_t>(v)];
        const float b = to.values[static_cast<std::size_t>(v)];
        if (from.curve == Key::Curve::bezier) {
            // Each value has four curve numbers of its own, stored one value after another, so a
            // curved key must hold four times valueCount: 28 for rgba2.
            const float* c = &from.bezier[static_cast<std::size_t>(v) * 4];
            out[static_cast<std::size_t>(v)] = BezierAt(time, from.time, a, c[0], c[1], c[2], c[3], to.time, b);
        } else {
            // For example, 10 at 1 s and 20 at 2 s give 12.5 at 1.25 s.
            const float fraction = span > 0 ? (time - from.time) / span : 1.0f;
            out[static_cast<std::size_t>(v)] = a + (b - a) * fraction;
        }
    }
    return out;
}

// Overwrites only what the timelines key, so whatever has no timeline, or whose first key is still
// ahead, keeps the value the skeleton already had.
void Animation::apply(Skeleton& skeleton, double trackTime, bool loop) const
{
    // With a duration of 2, time 5 becomes 1 when looping and 2 when not. A looped time of exactly
    // 2 becomes 0, the start of the next pass.
    if (loop && duration > 0)
        trackTime = std::fmod(trackTime, static_cast<double>(duration));
    else if (trackTime > duration)
        trackTime = duration;
    const float time = static_cast<float>(trackTime);
    using Kind = Timeline::Kind;
    // Attachments first: a deform or sequence key acts on what the slot shows at this time.
    std::vector<const Timeline*> order;
    order.reserve(timelines.size());
    for (const Timeline& timeline : timelines)
        if (timeline.kind == Kind::attachment)
            order.push_back(&timeline);
    for (const Timeline& timeline : timelines)
        if (timeline.kind != Kind::attachment)
            order.push_back(&timeline);
    for (const Timeline* each : order) {
        const Timeline& timeline = *each;
        // Also guarantees that KeyAt below finds a key, so its index is never -1.
        if (timeline.keys.empty() || trackTime < timeline.keys.front().time)
            continue;
        // A physics timeline may carry a negative target, meaning all constraints. The clamp keeps
        // it from turning into a huge index; the physics branch tests the unclamped value.
        const auto target = static_cast<std::size_t>(std::max(timeline.target, 0));
        const int at = KeyAt(timeline.keys, trackTime);
        const Key& key = timeline.keys[static_cast<std::size_t>(at)];
        // Kinds that need no blended numbers are finished here and continue with the next
        // timeline. The others leave through the default case and go on to valuesAt.
        switch (timeline.kind) {
        case Kind::drawOrder:
            skeleton.setDrawOrder(key.drawOrder);
            continue;
        case Kind::attachment:
            skeleton.setAttachment(timeline.target, key.hasName ? key.name : std::string());
            continue;
        case Kind::inherit:
            skeleton.bones[target].inherit = static_cast<Inherit>(key.intValue);
            continue;
        // Left to fire, which knows the stretch of time played.
        case Kind::event:
        case Kind::physicsReset:
            continue;
        case Kind::deform: {
            Slot& slot = skeleton.slots[target];
            // Without this check, a deform made for one attachment would land on the vertices of
            // another that the slot shows now.
            if (!Shows(slot, timeline.attachment))
                continue;
            const float fraction = FractionAt(timeline.keys, at, time);
            slot.deform = key.vertices;
            if (fraction > 0) {
                const std::vector<float>& next = timeline.keys[static_cast<std::size_t>(at) + 1].vertices;
                // Moves each number part of the way to the next key: 4 towards 8 at fraction 0.25
                // gives 5. Where the next key has fewer numbers, the rest keep this key's values.
                for (std::size_t v = 0; v < slot.deform.size() && v < next.size(); ++v)
                    slot.deform[v] += (next[v] - slot.deform[v]) * fraction;
            }
            continue;
        }
        case Kind::sequence: {
            Slot& slot = skeleton.slots[target];
            if (Shows(slot, timeline.attachment) && timeline.attachment->hasSequence)
                slot.sequenceIndex = SequenceFrame(key, time, timeline.attachment->sequence.count);
            continue;
        }
        default:
            break;
        }
        const std::array<float, 8> v = timeline.valuesAt(trackTime);
        switch (timeline.kind) {
        case Kind::rgba:
        case Kind::rgb:
        case Kind::alpha:
        case Kind::rgba2:
        case Kind::rgb2: {
            Slot& slot = skeleton.slots[target];
            // Alpha and rgb can be keyed by separate timelines in either order, since each leaves
            // the other's part of the colour alone.
            if (timeline.kind == Kind::alpha) {
                slot.color.a = v[0];
                break;
            }
            const bool alpha = timeline.kind == Kind::rgba || timeline.kind == Kind::rgba2;
            slot.color = {v[0], v[1], v[2], alpha ? v[3] : slot.color.a};
            if (timeline.kind == Kind::rgba2 || timeline.kind == Kind::rgb2) {
                // The second colour follows the first one's channels, so it starts at entry 4 when
                // alpha is among them and at entry 3 when it is not.
                const std::size_t dark = alpha ? 4 : 3;
                slot.dark = {v[dark], v[dark + 1], v[dark + 2], 1};
            }
            break;
        }
        case Kind::ik: {
            IkConstraint& c = skeleton.ik[target];
            c.mix = v[0];
            c.softness = v[1];
            // These three switch when a key is reached, while mix and softness blend between keys.
            c.bendDirection = key.intValue;
            c.compress = key.compress;
            c.stretch = key.stretch;
            break;
        }
        case Kind::transform: {
            TransformConstraint& c = skeleton.transforms[target];
            c.mixRotate = v[0], c.mixX = v[1], c.mixY = v[2], c.mixScaleX = v[3], c.mixScaleY = v[4], c.mixShearY = v[5];
            break;
        }
        case Kind::pathPosition:
            skeleton.paths[target].position = v[0];
            break;
        case Kind::pathSpacing:
            skeleton.paths[target].spacing = v[0];
            break;
        case Kind::pathMix: {
            PathConstraint& c = skeleton.paths[target];
            c.mixRotate = v[0], c.mixX = v[1], c.mixY = v[2];
            break;
        }
        default: {
            // The field number picks both the constraint member to write and the flag that lets a
            // timeline for all constraints set it. A mass key of 4 is stored as 0.25, and one of 0
            // as 0 to avoid the division.
            if (const int which = PhysicsField(timeline.kind); which >= 0) {
                for (std::size_t i = 0; i < skeleton.physics.size(); ++i) {
                    // A key for all constraints sets only the active ones flagged to take that value.
                    const PhysicsConstraint& c = skeleton.physics[i];
                    // A constraint named by the timeline is set whether or not it is active.
                    if (timeline.target >= 0 ? i != target
                                             : !c.active || !c.data->global[static_cast<std::size_t>(which)])
                        continue;
                    // Mass is keyed as a mass; the simulation uses its inverse.
                    skeleton.physics[i].*kPhysicsPosed[which].live =
                        timeline.kind == Kind::physicsMass ? (v[0] != 0 ? 1 / v[0] : 0) : v[0];
                }
                break;
            }
            Bone& bone = skeleton.bones[target];
            const BoneData& setup = *bone.data;
            if (timeline.kind == Kind::rotate) {
                // Bone keys are relative to the setup pose, not to the current one, so applying
                // repeatedly does not add up: setup 30 with key 15 gives 45 each time.
                bone.rotation = setup.rotation + v[0];
                break;
            }
            // Two-value keys set x and y; the one-axis kinds one of them from their only value.
            const auto pair = [&](Kind both, Kind onlyX, Kind onlyY, double& x, double& y, float setupX,
                                  float setupY, bool multiply) {
                // Scale keys are factors, so 1 keeps the setup scale and 1.5 turns a setup scale
                // of 2 into 3. Translate and shear keys are offsets, for which 0 changes nothing.
                const auto set = [multiply](double& out, float base, float value) {
                    out = multiply ? base * value : base + value;
                };
                if (timeline.kind == both || timeline.kind == onlyX)
                    set(x, setupX, v[0]);
                // The y value is the second entry of a two-value key but the first and only one of
                // a y-only key.
                if (timeline.kind == both || timeline.kind == onlyY)
                    set(y, setupY, v[timeline.kind == both ? 1 : 0]);
            };
            // At most one of the three calls acts, as each writes only when the timeline is of one
            // of its own kinds.
            pair(Kind::translate, Kind::translateX, Kind::translateY, bone.x, bone.y, setup.x, setup.y, false);
            pair(Kind::scale, Kind::scaleX, Kind::scaleY, bone.scaleX, bone.scaleY, setup.scaleX, setup.scaleY, true);
            pair(Kind::shear, Kind::shearX, Kind::shearY, bone.shearX, bone.shearY, setup.shearX, setup.shearY, false);
            break;
        }
        }
    }
}

// Takes track times that are not yet wrapped, with a negative lastTime when nothing has been
// played. Events are appended to out, and physics resets are carried out on the skeleton at once.
void Animation::fire(Skeleton& skeleton, double lastTime, double time, bool loop, std::vector<Event>& out) const
{
    // Keys in (from, to], or [0, to] from the start of a pass.
    const auto span = [&](double from, double to, bool fromStart) {
        // Only the events of this span are sorted, so those already in the list, such as the end
        // of the previous pass, stay ahead of them.
        const std::size_t first = out.size();
        for (const Timeline& timeline : timelines) {
            if (timeline.kind != Timeline::Kind::event && timeline.kind != Timeline::Kind::physicsReset)
                continue;
            for (const Key& key : timeline.keys) {
                // Leaving out the start and including the end means that a key exactly on the
                // border of two calls fires once. A span from the start of a pass ignores from and
                // takes in a key at 0.
                if (key.time > to || (fromStart ? key.time < 0 : key.time <= from))
                    continue;
                if (timeline.kind == Timeline::Kind::event) {
                    out.push_back(key.event);
                    continue;
                }
                for (std::size_t i = 0; i < skeleton.physics.size(); ++i)
                    if (timeline.target < 0 || static_cast<int>(i) == timeline.target)
                        skeleton.resetPhysics(skeleton.physics[i]);
            }
        }
        // The sort merges the timelines by event time and, being stable, keeps timeline order for
        // events at the same time.
        std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                         [](const Event& a, const Event& b) { return a.time < b.time; });
    };
    if (loop && duration > 0) {
        const double lastPass = lastTime < 0 ? -1 : std::floor(lastTime / duration);
        const double pass = std::floor(time / duration);
        const double within = time - pass * duration;
        if (lastTime < 0)
            span(0, within, true);
        else if (pass > lastPass) {
            // With a duration of 2, going from 1.5 to 2.5 fires the keys after 1.5 up to 2, then
            // those from 0 to 0.5. However many passes lie between the two times, these are the
            // two spans played.
            span(lastTime - lastPass * duration, duration, false);
            span(0, within, true);
        } else {
            span(lastTime - lastPass * duration, within, false);
        }
    } else {
        // Once lastTime has reached the duration the span is empty, so a finished animation fires
        // nothing more.
        span(lastTime, std::min(time, static_cast<double>(duration)), lastTime < 0);
    }
}

}  // namespace zav::Spine
