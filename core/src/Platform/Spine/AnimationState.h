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
    // Replaces the current entry, mixing out of it over the default mix, and drops the queue.
    TrackEntry* setAnimation(int track, std::string_view name, bool loop);
    // Queued after the last entry, with the default mix; starts once the entry before it has been
    // current for delay seconds of its own time.
    TrackEntry* addAnimation(int track, std::string_view name, bool loop, float delay);

    void update(double delta);
    // Setup pose, then the current entry, blended over the one it fades from. False with no entry.
    // Fires the current entry's keys passed since the last apply. While a mix runs every value
    // goes from the old pose to the new; attachments, draw order and the switched values (IK bend,
    // compress, stretch, inherit, sequence frames) are the new entry's, or the setup pose's where
    // it keys none: the old entry's keys of those stop at the mix's start.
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
