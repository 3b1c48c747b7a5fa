// One animation set or queued on the track: its own clock, whether it loops, when it starts and
// how long it cross-fades from the entry before it.
#pragma once

#include <vector>

namespace zav::Spine {

class Animation;

class TrackEntry {
public:
    TrackEntry(const Animation& animation, bool loop, float delay, float mixDuration)
        : _animation(&animation), _loop(loop), _delay(delay), _mix_duration(mixDuration)
    {
    }

    const Animation& getAnimation() const { return *_animation; }
    bool getLoop() const { return _loop; }
    // Seconds the entry before must have been current before this one starts.
    float getDelay() const { return _delay; }
    double getTrackTime() const { return _track_time; }
    void setMixDuration(float seconds) { _mix_duration = seconds; }
    float getMixDuration() const { return _mix_duration; }
    double getMixTime() const { return _mix_time; }

private:
    friend class AnimationState;
    const Animation* _animation;
    bool _loop;
    float _delay;
    float _mix_duration;
    // Kept in double, as the tool keeps them: a key on a frame's time falls on the same side.
    double _track_time = 0;
    double _mix_time = 0;
    double _fired_time = -1;
    // Per bone while mixing in: the turn taken so far and the last shortest difference, so the
    // mix keeps its direction when the old pose turns past the half turn.
    std::vector<double> _rotations;  // the track time keys were last fired up to; -1 before the first apply
};

}  // namespace zav::Spine
