#include "Platform/Spine/Animation.h"

#include <algorithm>
#include <cmath>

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
    // x grows with s for any sensible curve: halve the range until it is tight.
    float low = 0, high = 1;
    for (int i = 0; i < 40; ++i) {
        const float mid = (low + high) / 2;
        if (at(mid, x0, x1, x2, x3) < x)
            low = mid;
        else
            high = mid;
    }
    return at((low + high) / 2, y0, y1, y2, y3);
}

// Index of the last key at or before the time; -1 before the first.
int KeyAt(const std::vector<Key>& keys, float time)
{
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](float t, const Key& key) { return t < key.time; });
    return static_cast<int>(after - keys.begin()) - 1;
}

}  // namespace

int Timeline::valueCount() const
{
    switch (kind) {
    case Kind::rotate:
        return 1;
    case Kind::translate:
    case Kind::scale:
    case Kind::shear:
        return 2;
    case Kind::rgba:
        return 4;
    default:
        return 0;
    }
}

std::array<float, 4> Timeline::valuesAt(float time) const
{
    const int i = KeyAt(keys, time);
    if (i < 0)
        return keys.front().values;
    const Key& from = keys[static_cast<std::size_t>(i)];
    if (static_cast<std::size_t>(i) + 1 == keys.size() || from.curve == Key::Curve::stepped)
        return from.values;
    const Key& to = keys[static_cast<std::size_t>(i) + 1];
    const float span = to.time - from.time;
    std::array<float, 4> out{};
    for (int v = 0; v < valueCount(); ++v) {
        const float a = from.values[static_cast<std::size_t>(v)];
        const float b = to.values[static_cast<std::size_t>(v)];
        if (from.curve == Key::Curve::bezier) {
            const float* c = &from.bezier[static_cast<std::size_t>(v) * 4];
            out[static_cast<std::size_t>(v)] = BezierAt(time, from.time, a, c[0], c[1], c[2], c[3], to.time, b);
        } else {
            const float fraction = span > 0 ? (time - from.time) / span : 1.0f;
            out[static_cast<std::size_t>(v)] = a + (b - a) * fraction;
        }
    }
    return out;
}

void Animation::apply(Skeleton& skeleton, float time, bool loop) const
{
    if (loop && duration > 0)
        time = std::fmod(time, duration);
    else if (time > duration)
        time = duration;
    for (const Timeline& timeline : timelines) {
        if (timeline.keys.empty() || time < timeline.keys.front().time)
            continue;
        if (timeline.kind == Timeline::Kind::drawOrder) {
            const Key& key = timeline.keys[static_cast<std::size_t>(KeyAt(timeline.keys, time))];
            skeleton.setDrawOrder(key.drawOrder);
            continue;
        }
        if (timeline.kind == Timeline::Kind::attachment) {
            const Key& key = timeline.keys[static_cast<std::size_t>(KeyAt(timeline.keys, time))];
            skeleton.setAttachment(timeline.target, key.hasName ? key.name : std::string());
            continue;
        }
        const std::array<float, 4> v = timeline.valuesAt(time);
        if (timeline.kind == Timeline::Kind::rgba) {
            skeleton.slots[static_cast<std::size_t>(timeline.target)].color = {v[0], v[1], v[2], v[3]};
            continue;
        }
        Bone& bone = skeleton.bones[static_cast<std::size_t>(timeline.target)];
        const BoneData& setup = *bone.data;
        switch (timeline.kind) {
        case Timeline::Kind::rotate:
            bone.rotation = setup.rotation + v[0];
            break;
        case Timeline::Kind::translate:
            bone.x = setup.x + v[0];
            bone.y = setup.y + v[1];
            break;
        case Timeline::Kind::scale:
            bone.scaleX = setup.scaleX * v[0];
            bone.scaleY = setup.scaleY * v[1];
            break;
        case Timeline::Kind::shear:
            bone.shearX = setup.shearX + v[0];
            bone.shearY = setup.shearY + v[1];
            break;
        default:
            break;
        }
    }
}

}  // namespace zav::Spine
