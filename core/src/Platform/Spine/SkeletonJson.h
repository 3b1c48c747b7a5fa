// Reads a skeleton from its JSON text, binding its attachments to the regions of an atlas.
// Hostile input is refused with a reason; members of a kind it does not know are skipped with one
// warning per file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zav::Spine {

class Atlas;
class SkeletonData;

class SkeletonJson {
public:
    explicit SkeletonJson(const Atlas* atlas) : _atlas(atlas) {}

    // Null when the text does not read; getError() then says why.
    std::shared_ptr<SkeletonData> readSkeletonData(std::string_view json);
    const std::string& getError() const { return _error; }

private:
    const Atlas* _atlas;
    std::string _error;
};

}  // namespace zav::Spine
