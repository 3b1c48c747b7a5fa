// What a slot shows: a textured quad (region) or a textured triangle mesh, bound to an atlas region.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Spine/Color.h"

namespace zav::Spine {

struct AtlasRegion;

struct Attachment {
    enum class Type { region, mesh };
    Type type = Type::region;
    std::string name;
    const AtlasRegion* region = nullptr;
    Color color;

    // Region: the quad's place on its bone.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;

    // Mesh, plain: (x, y) per vertex on the slot's bone. Weighted: boneCounts[i] entries per vertex.
    struct Weight {
        int bone = 0;
        float x = 0, y = 0, weight = 0;
    };
    bool weighted = false;
    std::vector<float> vertices;
    std::vector<int> boneCounts;
    std::vector<Weight> weights;
    std::vector<float> uvs;  // fractions of the upright region, t counted down
    std::vector<uint16_t> triangles;
    std::size_t vertexCount() const { return uvs.size() / 2; }
};

}  // namespace zav::Spine
