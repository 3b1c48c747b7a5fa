// Writes a skeleton given in its JSON form as the bytes of the skeletal tool's binary form (4.2), so
// that a test can read the same skeleton both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zav::Spine::Testing {

class SkeletonBinaryWriter {
public:
    // Where a count or an index was written, for tests that damage it.
    struct Mark {
        enum class Kind { count, index };
        Kind kind = Kind::count;
        std::size_t offset = 0, bytes = 0;  // the varint's first byte and its length
        std::uint32_t past = 0;              // the least value that is too large: count + 1, table size
        std::string what;
    };
    struct Options {
        // The editor-only data: bone colours and icons, edges, sizes, visibility, fps, folders.
        bool nonessential = true;
        std::vector<Mark>* marks = nullptr;
    };

    // The binary form of the skeleton; throws std::invalid_argument naming what it cannot write.
    static std::string Write(const nlohmann::json& skeleton);
    static std::string Write(const nlohmann::json& skeleton, const Options& options);
};

}  // namespace zav::Spine::Testing
