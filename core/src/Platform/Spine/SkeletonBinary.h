// Reads a skeleton from the skeletal tool's binary export (version 4.2), binding its attachments
// to the regions of an atlas. It fills the same data the JSON reader fills for the same skeleton.
// Damaged or hostile bytes are refused whole, with one reason naming what was being read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace zav::Spine {

class Atlas;
class SkeletonData;

class SkeletonBinary {
public:
    explicit SkeletonBinary(const Atlas* atlas) : _atlas(atlas) {}

    // Null when the bytes do not read; getError() then says why.
    std::shared_ptr<SkeletonData> readSkeletonData(const unsigned char* data, std::size_t length);
    const std::string& getError() const { return _error; }

private:
    const Atlas* _atlas;
    std::string _error;
};

}  // namespace zav::Spine
