// Turns a posed skeleton into textured triangle lists, one per run of slots that share a page
// texture and a blend mode.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Spine/BlendMode.h"

namespace zav::Spine {

class Skeleton;
struct Slot;

struct RenderCommand {
    std::vector<float> positions;  // x, y per vertex, in skeleton world space
    std::vector<float> uvs;        // u, v per vertex, counted from the page's top-left
    std::vector<uint32_t> colors;  // per vertex A << 24 | R << 16 | G << 8 | B
    // Per vertex, packed the same: what the texture's black turns to (two-colour tint); opaque
    // black for a slot without a dark colour, which leaves the light tint alone.
    std::vector<uint32_t> darkColors;
    std::vector<uint16_t> indices;
    BlendMode blendMode = BlendMode_Normal;
    void* texture = nullptr;  // the page's texture
    RenderCommand* next = nullptr;

    std::size_t numVertices() const { return colors.size(); }
};

class SkeletonRenderer {
public:
    // The world (x, y) and page (u, v) of each vertex a slot's region or mesh draws, and its
    // triangles; false, with nothing written, when the slot shows neither.
    static bool slotVertices(const Skeleton& skeleton, const Slot& slot, std::vector<float>& positions,
                             std::vector<float>& uvs, std::vector<uint16_t>* triangles = nullptr);

    // Walks the slots in draw order; the list stays valid until the next render. Null when
    // nothing is drawn.
    RenderCommand* render(const Skeleton& skeleton);

private:
    std::vector<RenderCommand> _commands;
};

}  // namespace zav::Spine
