#include "Platform/Spine/AnimationState.h"

#include <cmath>
#include <vector>

#include "Platform/Spine/AnimationStateData.h"
#include "Platform/Spine/PosedValues.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

struct Pose {
    std::vector<Bone> bones;
    std::vector<Slot> slots;
    std::vector<Slot*> drawOrder;
    std::vector<IkConstraint> ik;
    std::vector<TransformConstraint> transforms;
    std::vector<PathConstraint> paths;
};

float Mix(float from, float to, float alpha) { return from + (to - from) * alpha; }

// The shorter way round.
float MixDegrees(float from, float to, float alpha)
{
    float diff = std::fmod(to - from, 360.0f);
    if (diff > 180.0f)
        diff -= 360.0f;
    else if (diff < -180.0f)
        diff += 360.0f;
    return from + diff * alpha;
}

}  // namespace

TrackEntry* AnimationState::setAnimation(int track, std::string_view name, bool loop)
{
    const Animation* animation = track == 0 ? _data->getSkeletonData().findAnimation(name) : nullptr;
    if (!animation)
        return nullptr;
    _queue.clear();
    _from.reset();
    _current = std::make_unique<TrackEntry>(*animation, loop, 0.0f, 0.0f);
    return _current.get();
}

TrackEntry* AnimationState::addAnimation(int track, std::string_view name, bool loop, float delay)
{
    const Animation* animation = track == 0 ? _data->getSkeletonData().findAnimation(name) : nullptr;
    if (!animation)
        return nullptr;
    auto entry = std::make_unique<TrackEntry>(*animation, loop, delay, _data->getDefaultMix());
    TrackEntry* added = entry.get();
    // Nothing before it: it plays at once.
    if (!_current)
        _current = std::move(entry);
    else
        _queue.push_back(std::move(entry));
    return added;
}

void AnimationState::update(float delta)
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
    _current->_animation->fire(skeleton, _current->_fired_time, _current->_track_time, _current->_loop, _events);
    _current->_fired_time = _current->_track_time;
    const float duration = _current->_mix_duration;
    if (!_from || duration <= 0 || _current->_mix_time >= duration) {
        _current->_animation->apply(skeleton, _current->_track_time, _current->_loop);
        return true;
    }
    _from->_animation->apply(skeleton, _from->_track_time, _from->_loop);
    const Pose from{skeleton.bones, skeleton.slots, skeleton.drawOrder, skeleton.ik, skeleton.transforms,
                    skeleton.paths};
    skeleton.setToSetupPose();
    _current->_animation->apply(skeleton, _current->_track_time, _current->_loop);

    const float alpha = _current->_mix_time / duration;
    for (std::size_t i = 0; i < skeleton.bones.size(); ++i) {
        Bone& to = skeleton.bones[i];
        const Bone& was = from.bones[i];
        to.x = Mix(was.x, to.x, alpha);
        to.y = Mix(was.y, to.y, alpha);
        to.rotation = MixDegrees(was.rotation, to.rotation, alpha);
        to.scaleX = Mix(was.scaleX, to.scaleX, alpha);
        to.scaleY = Mix(was.scaleY, to.scaleY, alpha);
        to.shearX = Mix(was.shearX, to.shearX, alpha);
        to.shearY = Mix(was.shearY, to.shearY, alpha);
    }
    for (std::size_t i = 0; i < skeleton.slots.size(); ++i) {
        Color& to = skeleton.slots[i].color;
        const Color& was = from.slots[i].color;
        to = {Mix(was.r, to.r, alpha), Mix(was.g, to.g, alpha), Mix(was.b, to.b, alpha), Mix(was.a, to.a, alpha)};
        // Attachments and draw order cannot blend: they switch halfway.
        if (alpha < 0.5f)
            skeleton.slots[i].attachment = from.slots[i].attachment;
    }
    if (alpha < 0.5f)
        skeleton.drawOrder = from.drawOrder;
    const auto blend = [alpha](auto& to, const auto& was, const auto& values) {
        for (std::size_t i = 0; i < to.size(); ++i)
            for (const auto& value : values)
                to[i].*value.live = Mix(was[i].*value.live, to[i].*value.live, alpha);
    };
    blend(skeleton.ik, from.ik, kIkPosed);
    blend(skeleton.transforms, from.transforms, kTransformPosed);
    blend(skeleton.paths, from.paths, kPathPosed);
    return true;
}

const TrackEntry* AnimationState::getCurrent(int track) const { return track == 0 ? _current.get() : nullptr; }

}  // namespace zav::Spine
