// A named animation: timelines of keys that change bones, slots, constraints and draw order over
// time, and events fired at their keys. Applied on top of the setup pose: rotate, translate and
// shear keys add to it, scale keys multiply it, the others replace it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zav::Spine {

class Skeleton;
struct Attachment;
struct EventData;

// An event key: its data and the values this key gives it.
struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    float volume = 1, balance = 0;
};

struct Key {
    enum class Curve { linear, stepped, bezier };
    float time = 0;
    // rotate, one-axis, alpha and constraint-property keys: 1; translate, scale, shear: x, y;
    // rgb 3, rgba 4, rgb2 6, rgba2 7; ik: mix, softness; transform: the six mixes; path mix: 3.
    std::array<float, 8> values{};
    // Per value the inner control points (time, value, time, value), absolute, for bezier.
    std::vector<float> bezier;
    Curve curve = Curve::linear;
    // Attachment keys: the attachment's name; hasName false for none.
    std::string name;
    bool hasName = false;
    // Draw-order keys: slot indices in drawing order (empty: the setup order).
    std::vector<int> drawOrder;
    // Deform keys: an offset per vertex coordinate (weighted: per weight), all of them.
    std::vector<float> vertices;
    // ik: bend direction; inherit: the mode; sequence: the mode and index.
    int intValue = 0, index = 0;
    bool compress = false, stretch = false;
    float delay = 0;  // sequence: seconds per frame
    Event event;
};

struct Timeline {
    enum class Kind {
        rotate, translate, translateX, translateY, scale, scaleX, scaleY, shear, shearX, shearY, inherit,
        rgba, rgb, alpha, rgba2, rgb2, attachment, deform, sequence, drawOrder, event,
        ik, transform, pathPosition, pathSpacing, pathMix,
        physicsInertia, physicsStrength, physicsDamping, physicsMass, physicsWind, physicsGravity, physicsMix,
        physicsReset
    };
    Kind kind = Kind::rotate;
    // Bone, slot or constraint index; -1 for physics keys that act on every physics constraint.
    int target = 0;
    const Attachment* attachment = nullptr;  // deform and sequence keys
    std::vector<Key> keys;                    // in time order

    int valueCount() const;
    // The interpolated values at a time; only for value timelines, and only at or after the first key.
    std::array<float, 8> valuesAt(double time) const;
};

// Sequence playback modes, in the order the files number them.
enum class SequenceMode { hold, once, loop, pingpong, onceReverse, loopReverse, pingpongReverse };

class Animation {
public:
    std::string name;
    float duration = 0;  // the last key's time
    std::vector<Timeline> timelines;

    // Sets what the keys give at the time, on a skeleton already in its setup pose. A looping
    // animation wraps its time; otherwise the last pose holds.
    void apply(Skeleton& skeleton, double time, bool loop) const;
    // What is keyed after lastTime up to time, in order (a loop that wrapped gives the end of the
    // last pass first): events go to out, physics resets to the skeleton. lastTime < 0: from the start.
    void fire(Skeleton& skeleton, double lastTime, double time, bool loop, std::vector<Event>& out) const;
};

}  // namespace zav::Spine
