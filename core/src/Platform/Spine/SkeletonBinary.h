// The binary skeleton form is not read yet: the reader reads nothing and says so, so a game gets a
// clear reason instead of a half-read skeleton.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace zav::Spine {

class Atlas;
class SkeletonData;

class SkeletonBinary {
public:
    explicit SkeletonBinary(const Atlas* /*atlas*/) {}

    // Always null, with getError() "binary skeletons are not read".
    std::shared_ptr<SkeletonData> readSkeletonData(const unsigned char* data, std::size_t length);
    const std::string& getError() const { return _error; }

private:
    std::string _error;
};

}  // namespace zav::Spine
