// A named animation: timelines of keys that change bones and slots over time. Applied on top of
// the setup pose: rotate, translate and shear keys add to it, scale keys multiply it, colour,
// attachment and draw-order keys replace it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zav::Spine {

class Skeleton;

struct Key {
    enum class Curve { linear, stepped, bezier };
    float time = 0;
    std::array<float, 4> values{};  // rotate: 1; translate, scale, shear: x, y; rgba: 4
    // Per value the inner control points (time, value, time, value), absolute, for bezier.
    std::vector<float> bezier;
    Curve curve = Curve::linear;
    // Attachment keys: the attachment's name; hasName false for none.
    std::string name;
    bool hasName = false;
    // Draw-order keys: slot indices in drawing order (empty: the setup order).
    std::vector<int> drawOrder;
};

struct Timeline {
    enum class Kind { rotate, translate, scale, shear, rgba, attachment, drawOrder };
    Kind kind = Kind::rotate;
    int target = 0;  // bone index, or slot index; unused for draw order
    std::vector<Key> keys;  // in time order

    int valueCount() const;
    // The interpolated values at a time; only for value timelines, and only at or after the first key.
    std::array<float, 4> valuesAt(float time) const;
};

class Animation {
public:
    std::string name;
    float duration = 0;  // the last key's time
    std::vector<Timeline> timelines;

    // Sets what the keys give at the time, on a skeleton already in its setup pose. A looping
    // animation wraps its time; otherwise the last pose holds.
    void apply(Skeleton& skeleton, float time, bool loop) const;
};

}  // namespace zav::Spine
