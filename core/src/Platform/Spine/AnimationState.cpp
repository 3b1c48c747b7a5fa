/*
 * Keeps the clocks of one track of animation and turns them into a pose. update advances the
 * current entry and the one fading out, drops the latter when the mix ends and promotes the next
 * queued entry; apply then fires keys and poses the skeleton from those clocks. During a mix both
 * entries are posed in turn from the setup pose and blended value by value. Entries are owned here
 * and move from the queue to current to the fading slot, so a returned pointer lasts only as long
 * as its entry.
 */
#include "Platform/Spine/AnimationState.h"

#include <cmath>
#include <vector>

#include "Platform/Spine/AnimationStateData.h"
#include "Platform/Spine/PosedValues.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

// Copies of the lists a mix blends, needed because posing the new entry overwrites the skeleton's
// own.
struct Pose {
    std::vector<Bone> bones;
    std::vector<Slot> slots;
    std::vector<IkConstraint> ik;
    std::vector<TransformConstraint> transforms;
    std::vector<PathConstraint> paths;
    std::vector<PhysicsConstraint> physics;
};

// All three arguments must share one type, hence the double alpha for bones and the float share
// for the rest.
template <typename T>
T Mix(T from, T to, T alpha)
{
    return from + (to - from) * alpha;
}

double Sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// The shorter way round on the mix's first frame; after it the turn keeps its direction (and
// counts whole turns), so an old pose turning past the half turn does not flip the mix.
double MixDegrees(double from, double to, double alpha, double& total, double& lastDiff, bool first)
{
    // Within half a turn either way: from 0 to 190 gives -170.
    const double diff = std::remainder(to - from, 360.0);
    if (diff != 0) {
        const double lastTotal = first ? 0 : total, previous = first ? diff : lastDiff;
        // The whole turns in the last total: 370 gives 360, 170 gives 0.
        const double loop = lastTotal - std::fmod(lastTotal, 360.0);
        double turn = diff + loop;
        const bool current = diff >= 0;
        bool dir = lastTotal >= 0;
        // A sign change after a small difference is a real crossing; after a large one it is only
        // the remainder wrapping at the half turn.
        if (std::abs(previous) <= 90 && Sign(previous) != Sign(diff)) {
            // Crossing a full turn: a last total of 350 and a new difference of 10 give 370, not
            // 10.
            if (std::abs(lastTotal - loop) > 180) {
                turn += 360 * Sign(lastTotal);
                dir = current;
            } else if (loop != 0) {
                turn -= 360 * Sign(lastTotal);
            } else {
                dir = current;
            }
        }
        // Keeps the way round: a last total of 170 and a new difference of -170 give 190. On the
        // first frame the last total is 0, so Sign adds nothing.
        if (dir != current)
            turn += 360 * Sign(lastTotal);
        total = turn;
    } else if (first) {
        total = 0;
    }
    lastDiff = diff;
    return from + total * alpha;
}

Color MixColor(const Color& from, const Color& to, float alpha)
{
    return {Mix(from.r, to.r, alpha), Mix(from.g, to.g, alpha), Mix(from.b, to.b, alpha), Mix(from.a, to.a, alpha)};
}

}  // namespace

TrackEntry* AnimationState::setAnimation(int track, std::string_view name, bool loop)
{
    const Animation* animation = track == 0 ? _data->getSkeletonData().findAnimation(name) : nullptr;
    if (!animation)
        return nullptr;
    _queue.clear();
    // What plays now is mixed out of over the default mix, as a queued entry would be.
    const float mix = _current ? _data->getDefaultMix() : 0.0f;
    // Only one entry can fade out at a time, so one that was still fading is destroyed here.
    _from = mix > 0 ? std::move(_current) : nullptr;
    _current = std::make_unique<TrackEntry>(*animation, loop, 0.0f, mix);
    return _current.get();
}

TrackEntry* AnimationState::addAnimation(int track, std::string_view name, bool loop, float delay)
{
    const Animation* animation = track == 0 ? _data->getSkeletonData().findAnimation(name) : nullptr;
    if (!animation)
        return nullptr;
    auto entry = std::make_unique<TrackEntry>(*animation, loop, delay, _data->getDefaultMix());
    // Taken before the move, which leaves entry null.
    TrackEntry* added = entry.get();
    // Nothing before it: it plays at once.
    if (!_current)
        _current = std::move(entry);
    else
        _queue.push_back(std::move(entry));
    return added;
}

void AnimationState::update(double delta)
{
    if (!_current)
        return;
    _current->_track_time += delta;
    _current->_mix_time += delta;
    if (_from) {
        _from->_track_time += delta;
        if (_current->_mix_time >= _current->_mix_duration)
            _from.reset();
    }
    // The delay is measured on the current entry's clock, and at most one queued entry starts per
    // update.
    if (!_queue.empty() && _current->_track_time >= _queue.front()->_delay) {
        _from = std::move(_current);
        _current = std::move(_queue.front());
        _queue.pop_front();
        if (_current->_mix_duration <= 0)
            _from.reset();
    }
}

bool AnimationState::apply(Skeleton& skeleton) const
{
    skeleton.setToSetupPose();
    _events.clear();
    if (!_current)
        return false;
    // An entry that is fading out fires nothing. Moving _fired_time up afterwards makes a second
    // apply without an update in between fire no key twice.
    _current->_animation->fire(skeleton, _current->_fired_time, _current->_track_time, _current->_loop, _events);
    _current->_fired_time = _current->_track_time;
    const float duration = _current->_mix_duration;
    // Past this test duration is above zero and the mix time below it, so alpha can be divided out
    // and stays under 1.
    if (!_from || duration <= 0 || _current->_mix_time >= duration) {
        _current->_animation->apply(skeleton, _current->_track_time, _current->_loop);
        return true;
    }
    _from->_animation->apply(skeleton, _from->_track_time, _from->_loop);
    const Pose from{skeleton.bones, skeleton.slots, skeleton.ik, skeleton.transforms, skeleton.paths, skeleton.physics};
    // Without this reset the new entry's rotate and translate keys would add to the old entry's
    // pose.
    skeleton.setToSetupPose();
    _current->_animation->apply(skeleton, _current->_track_time, _current->_loop);

    // Where one animation keys a value and the other does not, the other gives the setup value.
    const double alpha = _current->_mix_time / duration;
    const float share = static_cast<float>(alpha);
    std::vector<double>& turns = _current->_rotations;
    // Two numbers are kept per bone, the total turn and the last difference; a list of another
    // size marks the entry's first mixed frame.
    const bool first = turns.size() != skeleton.bones.size() * 2;
    if (first)
        turns.assign(skeleton.bones.size() * 2, 0.0);
    for (std::size_t i = 0; i < skeleton.bones.size(); ++i) {
        Bone& to = skeleton.bones[i];
        const Bone& was = from.bones[i];
        to.x = Mix(was.x, to.x, alpha);
        to.y = Mix(was.y, to.y, alpha);
        to.rotation = MixDegrees(was.rotation, to.rotation, alpha, turns[i * 2], turns[i * 2 + 1], first);
        to.scaleX = Mix(was.scaleX, to.scaleX, alpha);
        to.scaleY = Mix(was.scaleY, to.scaleY, alpha);
        to.shearX = Mix(was.shearX, to.shearX, alpha);
        to.shearY = Mix(was.shearY, to.shearY, alpha);
    }
    for (std::size_t i = 0; i < skeleton.slots.size(); ++i) {
        Slot& to = skeleton.slots[i];
        const Slot& was = from.slots[i];
        to.color = MixColor(was.color, to.color, share);
        to.dark = MixColor(was.dark, to.dark, share);
        // Deform offsets blend while both poses show the same attachment; no keys are no offsets.
        if (to.attachment != was.attachment || (to.deform.empty() && was.deform.empty()))
            continue;
        const std::size_t count = std::max(to.deform.size(), was.deform.size());
        // Offset lists of different lengths cannot be paired, so the new entry's offsets then stay
        // unblended.
        if (to.deform.size() != count && !to.deform.empty())
            continue;
        if (was.deform.size() != count && !was.deform.empty())
            continue;
        // An empty list becomes zeros, so old offsets fade away: an old 4 against no key gives 3
        // at a share of 0.25.
        to.deform.resize(count, 0.0f);
        for (std::size_t v = 0; v < count; ++v)
            to.deform[v] = Mix(was.deform.empty() ? 0.0f : was.deform[v], to.deform[v], share);
    }
    // The tables hold pointers to members, so one loop serves every constraint type; a member not
    // in its table keeps the new entry's value.
    const auto blend = [share](auto& to, const auto& was, const auto& values) {
        for (std::size_t i = 0; i < to.size(); ++i)
            for (const auto& value : values)
                to[i].*value.live = Mix(was[i].*value.live, to[i].*value.live, share);
    };
    blend(skeleton.ik, from.ik, kIkPosed);
    blend(skeleton.transforms, from.transforms, kTransformPosed);
    blend(skeleton.paths, from.paths, kPathPosed);
    blend(skeleton.physics, from.physics, kPhysicsPosed);
    return true;
}

const TrackEntry* AnimationState::getCurrent(int track) const { return track == 0 ? _current.get() : nullptr; }

}  // namespace zav::Spine
