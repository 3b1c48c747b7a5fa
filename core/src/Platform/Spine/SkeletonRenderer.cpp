/*
 * Builds textured triangles for a posed skeleton, either as draw commands for the whole of it or
 * as raw geometry for one slot. RegionVertices and MeshVertices give a slot's vertices and
 * indices, and both entry points share them. When a clipping attachment comes up in draw order,
 * render cuts its polygon into convex pieces and passes the triangles of the slots that follow
 * through ClipTriangle, until the end slot has been handled. The results go into _commands, whose
 * last element grows while texture and blend mode stay the same. The next pointers are set only
 * once that vector has stopped growing.
 */
#include "Platform/Spine/SkeletonRenderer.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

#include "Platform/Spine/Atlas.h"
#include "Platform/Spine/Limits.h"
#include "Platform/Spine/Skeleton.h"
#include "Platform/Spine/SkeletonData.h"

namespace zav::Spine {

namespace {

// World position and page texture coordinates together, so that clipping can interpolate all four
// at a new corner.
struct Vertex {
    float x, y, u, v;
};

// A region's quad, bottom-left, top-left, top-right, bottom-right in bone space.
void RegionVertices(const Attachment& a, const AtlasRegion& r, const Bone& bone, std::vector<Vertex>& out,
                    std::vector<uint16_t>& tris)
{
    // The attachment's size covers the original image, while the region may hold only a part of
    // it, placed by its offset. With width 100, originalWidth 50, offsetX 5, region width 40 and
    // scaleX 1, the scale is 2, so left is -50 + 10 = -40 and right is -40 + 80 = 40. Both
    // original sizes are divisors, so callers check that they are above zero first.
    const float regionScaleX = a.width / static_cast<float>(r.originalWidth) * a.scaleX;
    const float regionScaleY = a.height / static_cast<float>(r.originalHeight) * a.scaleY;
    const float left = -a.width / 2 * a.scaleX + static_cast<float>(r.offsetX) * regionScaleX;
    const float bottom = -a.height / 2 * a.scaleY + static_cast<float>(r.offsetY) * regionScaleY;
    const float right = left + static_cast<float>(r.width) * regionScaleX;
    const float top = bottom + static_cast<float>(r.height) * regionScaleY;
    const float radians = a.rotation * std::numbers::pi_v<float> / 180.0f;
    const float cos = std::cos(radians), sin = std::sin(radians);
    // Each row is x, y and then the corner's place within the region, where v runs downwards: 1 at
    // the bottom and 0 at the top.
    const float corners[4][4] = {{left, bottom, 0, 1}, {left, top, 0, 0}, {right, top, 1, 0}, {right, bottom, 1, 1}};
    for (const auto& c : corners) {
        // The attachment's own rotation and offset come first, and the bone's transform is applied
        // to that result.
        const float lx = c[0] * cos - c[1] * sin + a.x;
        const float ly = c[0] * sin + c[1] * cos + a.y;
        Vertex v{};
        bone.localToWorld(lx, ly, v.x, v.y);
        const auto uv = r.uvAt(c[2], c[3]);
        v.u = uv[0];
        v.v = uv[1];
        out.push_back(v);
    }
    // The indices count from 0 and replace what tris held, while the vertices are appended, so out
    // must be empty on entry. MeshVertices needs the same.
    tris = {0, 1, 2, 2, 3, 0};
}

void MeshVertices(const Attachment& a, const AtlasRegion& r, const Skeleton& skeleton, const Slot& slot,
                  std::vector<Vertex>& out, std::vector<uint16_t>& tris)
{
    std::vector<float> world;
    skeleton.worldVertices(slot, a, world);
    // The smaller of the two counts keeps the loop within both the texture coordinates and the
    // posed positions.
    const std::size_t count = std::min(a.meshVertexCount(), world.size() / 2);
    for (std::size_t i = 0; i < count; ++i) {
        const auto uv = r.uvAt(a.uvs[i * 2], a.uvs[i * 2 + 1]);
        out.push_back({world[i * 2], world[i * 2 + 1], uv[0], uv[1]});
    }
    tris = a.triangles;
}

// Twice the signed area of triangle a, b, c: positive when c lies left of the line from a to b,
// negative when right, zero when on it. Triangulation, the convexity test and clipping all rely on
// this sign.
float Cross(float ax, float ay, float bx, float by, float cx, float cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Cuts a simple polygon (x, y pairs) into anticlockwise triangles by clipping ears, as corner
// indices of the polygon turned anticlockwise (the second return).
std::vector<std::array<std::size_t, 3>> Triangulate(std::vector<float>& polygon)
{
    std::vector<std::array<std::size_t, 3>> out;
    const std::size_t n = polygon.size() / 2;
    if (n < 3)
        return out;
    // The shoelace sum gives twice the signed area, negative for a clockwise polygon. The corners
    // are then reversed in the caller's vector itself, because the returned indices refer to the
    // new order.
    float area = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        area += polygon[i * 2] * polygon[j * 2 + 1] - polygon[j * 2] * polygon[i * 2 + 1];
    }
    if (area < 0) {
        for (std::size_t i = 0; i < n / 2; ++i) {
            std::swap(polygon[i * 2], polygon[(n - 1 - i) * 2]);
            std::swap(polygon[i * 2 + 1], polygon[(n - 1 - i) * 2 + 1]);
        }
    }
    // Indices of the corners not yet cut off. The polygon stays as it is, and only this list
    // shrinks.
    std::vector<std::size_t> left(n);
    for (std::size_t i = 0; i < n; ++i)
        left[i] = i;
    const auto px = [&](std::size_t i) { return polygon[left[i] * 2]; };
    const auto py = [&](std::size_t i) { return polygon[left[i] * 2 + 1]; };
    // Each round removes one corner, so a simple polygon of n corners ends as n - 2 triangles.
    while (left.size() > 3) {
        const std::size_t count = left.size();
        bool cut = false;
        for (std::size_t i = 0; i < count && !cut; ++i) {
            const std::size_t p = (i + count - 1) % count, q = (i + 1) % count;
            // A reflex corner, or one on a straight line, cannot be an ear.
            if (Cross(px(p), py(p), px(i), py(i), px(q), py(q)) <= 0)
                continue;
            bool inside = false;
            for (std::size_t k = 0; k < count && !inside; ++k) {
                if (k == p || k == i || k == q)
                    continue;
                // A corner on the edge of the candidate counts as inside as well, since the
                // comparisons include zero.
                inside = Cross(px(p), py(p), px(i), py(i), px(k), py(k)) >= 0 &&
                         Cross(px(i), py(i), px(q), py(q), px(k), py(k)) >= 0 &&
                         Cross(px(q), py(q), px(p), py(p), px(k), py(k)) >= 0;
            }
            if (inside)
                continue;
            // The triangle must be stored before the erase, which shifts the positions that p, i
            // and q refer to.
            out.push_back({left[p], left[i], left[q]});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
        }
        if (!cut)
            break;  // not simple: what is left stays unclipped-into
    }
    if (left.size() == 3)
        out.push_back({left[0], left[1], left[2]});
    return out;
}

// The ears joined into convex pieces where two share an edge and their union stays convex: a slot's
// triangle is cut once per piece it overlaps, so fewer pieces give fewer triangles.
std::vector<std::vector<float>> ConvexPieces(std::vector<float> polygon)
{
    // Triangulate may reverse this function's own copy of the polygon, so corners may be read by
    // index only after this call.
    const std::vector<std::array<std::size_t, 3>> ears = Triangulate(polygon);
    std::vector<std::vector<std::size_t>> pieces;
    for (const auto& ear : ears)
        pieces.push_back({ear[0], ear[1], ear[2]});
    // Expects anticlockwise corners: a right turn fails, while a straight run passes, so pieces
    // may keep collinear corners.
    const auto convex = [&](const std::vector<std::size_t>& piece) {
        const std::size_t n = piece.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t a = piece[i], b = piece[(i + 1) % n], c = piece[(i + 2) % n];
            if (Cross(polygon[a * 2], polygon[a * 2 + 1], polygon[b * 2], polygon[b * 2 + 1], polygon[c * 2],
                      polygon[c * 2 + 1]) < 0)
                return false;
        }
        return true;
    };
    // Joins b into a across an edge a runs i → j and b runs j → i; empty when they share none.
    const auto join = [](const std::vector<std::size_t>& a, const std::vector<std::size_t>& b) {
        // Neighbouring anticlockwise pieces run along their common edge in opposite directions,
        // which is why b is searched for j followed by i. A square is cut into {3, 0, 1} and {1,
        // 2, 3}; the shared edge is 1 → 3 in the first and 3 → 1 in the second, and the join is
        // {3, 0, 1, 2}.
        for (std::size_t x = 0; x < a.size(); ++x) {
            const std::size_t i = a[x], j = a[(x + 1) % a.size()];
            for (std::size_t y = 0; y < b.size(); ++y) {
                if (b[y] != j || b[(y + 1) % b.size()] != i)
                    continue;
                // a up to i, then b's corners from after i round to before j, then the rest of a.
                std::vector<std::size_t> joined(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(x) + 1);
                // Starts at 2 because b[y] and b[y + 1] are j and i, which a already supplies.
                for (std::size_t k = 2; k < b.size(); ++k)
                    joined.push_back(b[(y + k) % b.size()]);
                joined.insert(joined.end(), a.begin() + static_cast<std::ptrdiff_t>(x) + 1, a.end());
                return joined;
            }
        }
        return std::vector<std::size_t>{};
    };
    // The search starts afresh after each join, since the erase moves later pieces and the larger
    // piece may now fit others. Each join leaves one piece fewer, so the loop ends.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t a = 0; a < pieces.size() && !joined; ++a)
            for (std::size_t b = a + 1; b < pieces.size() && !joined; ++b) {
                std::vector<std::size_t> both = join(pieces[a], pieces[b]);
                if (both.empty() || !convex(both))
                    continue;
                pieces[a] = std::move(both);
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(b));
                joined = true;
            }
    }
    std::vector<std::vector<float>> out;
    for (const auto& piece : pieces) {
        std::vector<float>& corners = out.emplace_back();
        for (const std::size_t i : piece)
            corners.insert(corners.end(), {polygon[i * 2], polygon[i * 2 + 1]});
    }
    return out;
}

// The part of a triangle inside an anticlockwise convex polygon, as a fan of triangles.
void ClipTriangle(const Vertex (&triangle)[3], const std::vector<float>& clip, std::vector<Vertex>& out,
                  std::vector<uint16_t>& tris)
{
    // Cuts the triangle by the line through each clip edge in turn, keeping what lies on the left.
    // Each cut adds at most one corner, so the result has no more than 3 plus the number of edges;
    // render reserves room by that bound.
    std::vector<Vertex> polygon(triangle, triangle + 3), kept;
    const std::size_t edges = clip.size() / 2;
    for (std::size_t e = 0; e < edges && !polygon.empty(); ++e) {
        const float ax = clip[e * 2], ay = clip[e * 2 + 1];
        const float bx = clip[(e + 1) % edges * 2], by = clip[(e + 1) % edges * 2 + 1];
        kept.clear();
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const Vertex& p = polygon[i];
            const Vertex& q = polygon[(i + 1) % polygon.size()];
            const float sp = Cross(ax, ay, bx, by, p.x, p.y);
            const float sq = Cross(ax, ay, bx, by, q.x, q.y);
            if (sp >= 0)
                kept.push_back(p);
            // The edge from p to q crosses the line. The signs differ here, so sp - sq is not
            // zero. With sp = 3 and sq = -1, t is 0.75 and the new corner lies three quarters of
            // the way to q, its texture coordinates blended alike.
            if ((sp >= 0) != (sq >= 0)) {
                const float t = sp / (sp - sq);
                kept.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.u + (q.u - p.u) * t,
                                p.v + (q.v - p.v) * t});
            }
        }
        std::swap(polygon, kept);
    }
    if (polygon.size() < 3)
        return;
    // What only touches the piece along an edge or at a corner has no area to draw.
    float area = 0;
    // Both this sum and Cross are twice an area, so they compare directly, and the limit scales
    // with the triangle. Absolute values let mirrored, clockwise triangles through, and a triangle
    // without area is dropped too.
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vertex& p = polygon[i];
        const Vertex& q = polygon[(i + 1) % polygon.size()];
        area += p.x * q.y - q.x * p.y;
    }
    const Vertex &a = triangle[0], &b = triangle[1], &c = triangle[2];
    if (std::abs(area) <= 1e-6f * std::abs(Cross(a.x, a.y, b.x, b.y, c.x, c.y)))
        return;
    // Indices count from the vertices already in out, so results for many triangles and pieces can
    // be gathered in one list.
    const auto base = static_cast<uint16_t>(out.size());
    out.insert(out.end(), polygon.begin(), polygon.end());
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i)
        tris.insert(tris.end(), {base, static_cast<uint16_t>(base + i), static_cast<uint16_t>(base + i + 1)});
}

}  // namespace

// Gives the slot's geometry unclipped and regardless of its colour, so a slot that render hides
// for zero alpha still yields vertices. On false, positions and uvs are left empty and triangles
// keeps its old content.
bool SkeletonRenderer::slotVertices(const Skeleton& skeleton, const Slot& slot, std::vector<float>& positions,
                                    std::vector<float>& uvs, std::vector<uint16_t>* triangles)
{
    positions.clear();
    uvs.clear();
    const Attachment* attachment = slot.bone->active ? slot.attachment : nullptr;
    const AtlasRegion* region = attachment ? attachment->regionAt(slot.sequenceIndex) : nullptr;
    if (!region)
        return false;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> tris;
    if (attachment->type == Attachment::Type::region && region->originalWidth > 0 && region->originalHeight > 0)
        RegionVertices(*attachment, *region, *slot.bone, vertices, tris);
    else if (attachment->type == Attachment::Type::mesh)
        MeshVertices(*attachment, *region, skeleton, slot, vertices, tris);
    else
        return false;
    for (const Vertex& v : vertices) {
        positions.insert(positions.end(), {v.x, v.y});
        uvs.insert(uvs.end(), {v.u, v.v});
    }
    if (triangles)
        *triangles = std::move(tris);
    return true;
}

// Clearing _commands ends the life of the list returned by the previous call.
RenderCommand* SkeletonRenderer::render(const Skeleton& skeleton)
{
    _commands.clear();
    std::vector<Vertex> vertices;
    std::vector<uint16_t> triangles;
    std::vector<std::vector<float>> clip;  // the clipping polygon's convex pieces while one is on
    // The slot after which clipping stops; null while no end is set.
    const Slot* clipEnd = nullptr;
    for (const Slot* slot : skeleton.drawOrder) {
        const Attachment* attachment = slot->attachment;
        // Must run on each path that finishes a slot, even one that draws nothing, or a hidden end
        // slot would leave the clip on for the rest of the skeleton.
        const auto endClip = [&] {
            if (slot == clipEnd) {
                clip.clear();
                clipEnd = nullptr;
            }
        };
        // A bone that needs a skin not shown draws nothing of its slots.
        if (!slot->bone->active) {
            endClip();
            continue;
        }
        if (attachment && attachment->type == Attachment::Type::clipping) {
            std::vector<float> polygon;
            skeleton.worldVertices(*slot, *attachment, polygon);
            // A new clipping polygon replaces the one in force. An empty result, as from fewer
            // than three corners, means no clipping.
            clip = ConvexPieces(std::move(polygon));
            // With a negative endSlot the clip lasts until another clipping attachment or the end
            // of the draw order.
            clipEnd = attachment->endSlot >= 0 ? &skeleton.slots[static_cast<std::size_t>(attachment->endSlot)] : nullptr;
            continue;
        }
        const AtlasRegion* region = attachment ? attachment->regionAt(slot->sequenceIndex) : nullptr;
        const bool drawn = attachment && region &&
                           (attachment->type == Attachment::Type::region || attachment->type == Attachment::Type::mesh);
        const Color color = drawn ? slot->color * attachment->color : Color{};
        if (!drawn || slot->color.a <= 0 || color.a <= 0) {
            endClip();
            continue;
        }
        vertices.clear();
        if (attachment->type == Attachment::Type::region) {
            // An empty region has nothing to show.
            if (region->originalWidth <= 0 || region->originalHeight <= 0) {
                endClip();
                continue;
            }
            RegionVertices(*attachment, *region, *slot->bone, vertices, triangles);
        } else {
            MeshVertices(*attachment, *region, skeleton, *slot, vertices, triangles);
        }
        if (!clip.empty()) {
            std::vector<Vertex> clipped;
            std::vector<uint16_t> clippedTriangles;
            // Clipped triangles do not share vertices, so a slot can come out with more of them
            // than it had. A piece is skipped when its largest possible result would pass
            // kMaxMeshVertices.
            for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
                const Vertex triangle[3] = {vertices[triangles[t]], vertices[triangles[t + 1]], vertices[triangles[t + 2]]};
                for (const auto& piece : clip)
                    if (clipped.size() + 3 + piece.size() / 2 <= kMaxMeshVertices)
                        ClipTriangle(triangle, piece, clipped, clippedTriangles);
            }
            vertices = std::move(clipped);
            triangles = std::move(clippedTriangles);
        }
        // Comes after the clipping above because the end slot itself is still clipped.
        endClip();

        void* texture = region->page->texture;
        const BlendMode blend = slot->data->blendMode;
        // Only the last command is considered, which keeps the draw order: textures A, B, A give
        // three commands, not two.
        if (_commands.empty() || _commands.back().texture != texture || _commands.back().blendMode != blend ||
            _commands.back().numVertices() + vertices.size() > kMaxMeshVertices) {
            _commands.emplace_back();
            _commands.back().texture = texture;
            _commands.back().blendMode = blend;
        }
        RenderCommand& command = _commands.back();
        // Taken before the vertices are added. With 4 vertices already present, a quad's indices
        // 0, 1, 2, 2, 3, 0 become 4, 5, 6, 6, 7, 4.
        const auto base = static_cast<uint16_t>(command.numVertices());
        const uint32_t packed = color.packed();
        // The slot's data decides whether there is a dark tint, the slot holds its current colour,
        // and alpha is forced to 1.
        const uint32_t dark = slot->data->hasDark ? Color{slot->dark.r, slot->dark.g, slot->dark.b, 1}.packed()
                                                  : Color{0, 0, 0, 1}.packed();
        for (const Vertex& v : vertices) {
            command.positions.insert(command.positions.end(), {v.x, v.y});
            command.uvs.insert(command.uvs.end(), {v.u, v.v});
            command.colors.push_back(packed);
            command.darkColors.push_back(dark);
        }
        for (const uint16_t index : triangles)
            command.indices.push_back(static_cast<uint16_t>(base + index));
    }
    // Linking waits until here because emplace_back can move the commands and leave earlier
    // pointers dangling.
    for (std::size_t i = 0; i + 1 < _commands.size(); ++i)
        _commands[i].next = &_commands[i + 1];
    return _commands.empty() ? nullptr : &_commands.front();
}

}  // namespace zav::Spine
