// The mix settings an AnimationState starts its queued entries with.
#pragma once

#include <memory>

namespace zav::Spine {

class SkeletonData;

class AnimationStateData {
public:
    explicit AnimationStateData(std::shared_ptr<const SkeletonData> data) : _data(std::move(data)) {}

    const SkeletonData& getSkeletonData() const { return *_data; }
    // Seconds of cross-fade a queued entry starts with.
    void setDefaultMix(float seconds) { _default_mix = seconds; }
    float getDefaultMix() const { return _default_mix; }

private:
    std::shared_ptr<const SkeletonData> _data;
    float _default_mix = 0;
};

}  // namespace zav::Spine
