// Plays animations on one track: the current entry, the entries queued after it, and the entry it
// is cross-fading from. Each apply poses the skeleton from its setup pose.
#pragma once

#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "Platform/Spine/Animation.h"

#include "Platform/Spine/TrackEntry.h"

namespace zav::Spine {

class AnimationStateData;
class Skeleton;

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<const AnimationStateData> data) : _data(std::move(data)) {}

    // Only track 0 exists; other tracks and unknown names give null and change nothing.
    // Replaces the current entry at once, without a cross-fade, and drops the queue.
    TrackEntry* setAnimation(int track, std::string_view name, bool loop);
    // Queued after the last entry, with the default mix; starts once the entry before it has been
    // current for delay seconds of its own time.
    TrackEntry* addAnimation(int track, std::string_view name, bool loop, float delay);

    void update(float delta);
    // Setup pose, then the current entry, blended over the one it fades from. False with no entry.
    // Fires the current entry's keys passed since the last apply.
    bool apply(Skeleton& skeleton) const;
    // The events the last apply fired, in order. Nothing in the engine listens yet.
    const std::vector<Event>& getEvents() const { return _events; }

    // Null when nothing plays.
    const TrackEntry* getCurrent(int track) const;

private:
    std::shared_ptr<const AnimationStateData> _data;
    std::unique_ptr<TrackEntry> _current;
    std::unique_ptr<TrackEntry> _from;  // being faded out of while current mixes in
    std::deque<std::unique_ptr<TrackEntry>> _queue;
    mutable std::vector<Event> _events;
};

}  // namespace zav::Spine
