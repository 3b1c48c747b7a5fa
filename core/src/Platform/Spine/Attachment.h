// What a slot shows or marks: a textured quad (region) or triangle mesh bound to atlas regions, or
// an untextured shape: a bounding box, a path, a point or a clipping polygon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Spine/Color.h"

namespace zav::Spine {

class Atlas;
struct AtlasRegion;

// Frames of a region or mesh shown in turn: regions named path + zero-padded (start + index).
struct Sequence {
    int count = 0, start = 1, digits = 0, setupIndex = 0;
};

struct Attachment {
    enum class Type { region, mesh, boundingbox, path, point, clipping };
    // A path's colour where the file leaves it out: the editor's own.
    static constexpr Color kPathColor{1.0f, 127.0f / 255.0f, 0.0f, 1.0f};
    Type type = Type::region;
    std::string name;
    std::string key;   // what the skin and the keys call it, which may differ from its name
    std::string path;  // the region's name in the atlas
    const AtlasRegion* region = nullptr;
    Color color;

    // Region and point: the place on the bone; region: the quad's size.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;

    // Mesh, bounding box, path and clipping: (x, y) per vertex on the slot's bone, or, weighted,
    // boneCounts[i] weights per vertex.
    struct Weight {
        int bone = 0;
        float x = 0, y = 0, weight = 0;
    };
    bool weighted = false;
    int vertexCount = 0;
    std::vector<float> vertices;
    std::vector<int> boneCounts;
    std::vector<Weight> weights;
    std::vector<float> uvs;  // mesh: fractions of the upright region, t counted down
    std::vector<uint16_t> triangles;
    int hull = 0;
    // A linked mesh that follows its parent's deform keys points at the parent; null: its own keys.
    const Attachment* timelineAttachment = nullptr;

    // Path: closed, constant speed, and the length up to each curve's end.
    bool closed = false, constantSpeed = true;
    std::vector<float> lengths;

    // Clipping: the slot where clipping ends (-1: the last slot).
    int endSlot = -1;

    bool hasSequence = false;
    Sequence sequence;
    std::vector<const AtlasRegion*> regions;  // per sequence frame

    // The region drawn for a sequence frame (-1: the setup frame).
    const AtlasRegion* regionAt(int index) const;
    // Finds what a region or mesh shows in the atlas: its sequence's frames, named path +
    // zero-padded (start + index), or else the one region its path names. False, with the name not
    // found, when the atlas lacks one.
    bool findRegions(const Atlas* atlas, std::string& missing);
    // A linked mesh takes its parent's geometry; with `timelines` the parent's deform keys drive it.
    void linkTo(const Attachment& parent, bool timelines);
    std::size_t meshVertexCount() const { return uvs.size() / 2; }
};

}  // namespace zav::Spine
