#include "Platform/Spine/SkeletonRenderer.h"

#include <cmath>
#include <numbers>

#include "Platform/Spine/Atlas.h"
#include "Platform/Spine/Limits.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

struct Vertex {
    float x, y, u, v;
};

// A region's quad, bottom-left, top-left, top-right, bottom-right in bone space.
void RegionVertices(const Attachment& a, const Bone& bone, std::vector<Vertex>& out, std::vector<uint16_t>& tris)
{
    const AtlasRegion& r = *a.region;
    const float regionScaleX = a.width / static_cast<float>(r.originalWidth) * a.scaleX;
    const float regionScaleY = a.height / static_cast<float>(r.originalHeight) * a.scaleY;
    const float left = -a.width / 2 * a.scaleX + static_cast<float>(r.offsetX) * regionScaleX;
    const float bottom = -a.height / 2 * a.scaleY + static_cast<float>(r.offsetY) * regionScaleY;
    const float right = left + static_cast<float>(r.width) * regionScaleX;
    const float top = bottom + static_cast<float>(r.height) * regionScaleY;
    const float radians = a.rotation * std::numbers::pi_v<float> / 180.0f;
    const float cos = std::cos(radians), sin = std::sin(radians);
    const float corners[4][4] = {{left, bottom, 0, 1}, {left, top, 0, 0}, {right, top, 1, 0}, {right, bottom, 1, 1}};
    for (const auto& c : corners) {
        const float lx = c[0] * cos - c[1] * sin + a.x;
        const float ly = c[0] * sin + c[1] * cos + a.y;
        Vertex v{};
        bone.localToWorld(lx, ly, v.x, v.y);
        const auto uv = r.uvAt(c[2], c[3]);
        v.u = uv[0];
        v.v = uv[1];
        out.push_back(v);
    }
    tris = {0, 1, 2, 2, 3, 0};
}

void MeshVertices(const Attachment& a, const Skeleton& skeleton, const Bone& slotBone, std::vector<Vertex>& out,
                  std::vector<uint16_t>& tris)
{
    const std::size_t count = a.vertexCount();
    std::size_t w = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Vertex v{};
        if (!a.weighted) {
            slotBone.localToWorld(a.vertices[i * 2], a.vertices[i * 2 + 1], v.x, v.y);
        } else {
            for (int n = 0; n < a.boneCounts[i]; ++n, ++w) {
                const Attachment::Weight& weight = a.weights[w];
                float wx = 0, wy = 0;
                skeleton.bones[static_cast<std::size_t>(weight.bone)].localToWorld(weight.x, weight.y, wx, wy);
                v.x += wx * weight.weight;
                v.y += wy * weight.weight;
            }
        }
        const auto uv = a.region->uvAt(a.uvs[i * 2], a.uvs[i * 2 + 1]);
        v.u = uv[0];
        v.v = uv[1];
        out.push_back(v);
    }
    tris = a.triangles;
}

}  // namespace

RenderCommand* SkeletonRenderer::render(const Skeleton& skeleton)
{
    _commands.clear();
    std::vector<Vertex> vertices;
    std::vector<uint16_t> triangles;
    for (const Slot* slot : skeleton.drawOrder) {
        const Attachment* attachment = slot->attachment;
        if (!attachment || !attachment->region)
            continue;
        const Color color = slot->color * attachment->color;
        if (slot->color.a <= 0 || color.a <= 0)
            continue;
        vertices.clear();
        if (attachment->type == Attachment::Type::region) {
            // An empty region has nothing to show.
            if (attachment->region->originalWidth <= 0 || attachment->region->originalHeight <= 0)
                continue;
            RegionVertices(*attachment, *slot->bone, vertices, triangles);
        } else {
            MeshVertices(*attachment, skeleton, *slot->bone, vertices, triangles);
        }

        void* texture = attachment->region->page->texture;
        const BlendMode blend = slot->data->blendMode;
        if (_commands.empty() || _commands.back().texture != texture || _commands.back().blendMode != blend ||
            _commands.back().numVertices() + vertices.size() > kMaxMeshVertices) {
            _commands.emplace_back();
            _commands.back().texture = texture;
            _commands.back().blendMode = blend;
        }
        RenderCommand& command = _commands.back();
        const auto base = static_cast<uint16_t>(command.numVertices());
        const uint32_t packed = color.packed();
        for (const Vertex& v : vertices) {
            command.positions.insert(command.positions.end(), {v.x, v.y});
            command.uvs.insert(command.uvs.end(), {v.u, v.v});
            command.colors.push_back(packed);
        }
        for (const uint16_t index : triangles)
            command.indices.push_back(static_cast<uint16_t>(base + index));
    }
    for (std::size_t i = 0; i + 1 < _commands.size(); ++i)
        _commands[i].next = &_commands[i + 1];
    return _commands.empty() ? nullptr : &_commands.front();
}

}  // namespace zav::Spine
