// Row layout of image bytes in memory: rows start on a multiple of the alignment (1, 2, 4 or 8
// bytes), as GL's pack and unpack alignment expect.
#pragma once

#include <cstddef>

#include "Platform/Image/PixelFormat.h"

namespace zav::Image {

class PixelStorage {
public:
    // GL's default alignment.
    PixelStorage() = default;
    explicit PixelStorage(int alignment) : _alignment(alignment) {}

    int alignment() const { return _alignment; }
    PixelStorage& setAlignment(int alignment)
    {
        _alignment = alignment;
        return *this;
    }

    bool operator==(const PixelStorage&) const = default;

private:
    int _alignment = 4;
};

// Bytes from one row to the next: the packed row size rounded up to the alignment
// (an alignment below 1 counts as 1). 0 for a negative width or an unknown format.
std::size_t rowStride(PixelStorage storage, PixelFormat format, int width);

// Bytes an image of this layout needs: stride x height (0 for a negative height).
std::size_t dataSizeFor(PixelStorage storage, PixelFormat format, int width, int height);

// The storage recorded for tightly packed rows: alignment 4 when the packed row size is a
// multiple of 4, otherwise 1.
PixelStorage packedStorage(PixelFormat format, int width);

}  // namespace zav::Image
