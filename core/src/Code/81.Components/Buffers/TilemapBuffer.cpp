#include "Code/81.Components/Buffers/TilemapBuffer.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Matrix.h"

namespace zav {

namespace {

// The tile-set matrix of one draw: the unit quad as one tile.
CTilemapBuffer::TilesetDrawInfo MakeTilesetDrawInfo(const CTilemapBuffer::TilesetInfo& info)
{
    CTilemapBuffer::TilesetDrawInfo draw;
    draw.tile_matrix = CoreMath::Matrix4::scaling(
        {static_cast<float>(info.tile_width), static_cast<float>(info.tile_height), 1.0f});
    return draw;
}

glm::vec2 ProjectTileCorner(const glm::mat4& matrix, float x, float y)
{
    const glm::vec4 p = matrix * glm::vec4(x, y, 0.0f, 1.0f);
    return {p.x / p.w, p.y / p.w};
}

}  // namespace

CTilemapBuffer::CTilemapBuffer() = default;

CTilemapBuffer::~CTilemapBuffer() = default;

std::unique_ptr<CComponent> CTilemapBuffer::Clone() const
{
    return std::unique_ptr<CComponent>(new CTilemapBuffer(*this));
}

const CTilemapBuffer::LayerInfo* CTilemapBuffer::GetLayerInfo(const std::wstring& name) const
{
    const auto found = _layer_info.find(name);
    return found == _layer_info.end() ? nullptr : &found->second;
}

void CTilemapBuffer::UpdateAnimations(double delta_ms)
{
    for (TilesetInfo& tileset : _tileset_infos)
        for (auto& [id, animation] : tileset.animations) {
            // A cycle of no length holds its clock, and its tile shows its own image.
            if (!(animation.total_duration_ms > 0.0)) {
                animation.clock_ms = 0.0;
                continue;
            }
            const float clock = std::fmod(static_cast<float>(animation.clock_ms + delta_ms),
                                          static_cast<float>(animation.total_duration_ms));
            animation.clock_ms = std::isfinite(clock) ? clock : 0.0;
        }
}

int32_t CTilemapBuffer::AnimatedTile(const TileAnimation& animation, int32_t tile_id)
{
    if (animation.frames.empty() || !(animation.total_duration_ms > 0.0))
        return tile_id;
    float sum = 0.0f;
    for (const TileAnimationFrame& frame : animation.frames) {
        sum += static_cast<float>(frame.duration_ms);
        if (sum >= static_cast<float>(animation.clock_ms))
            return frame.tile_id;
    }
    return tile_id;
}

glm::mat3 CTilemapBuffer::TileTextureMatrix(const TilesetInfo& info, int32_t tile_id)
{
    // Tiles lie margin pixels in from the image's top-left edge, spacing pixels apart; texture
    // coordinates count up from the image's bottom.
    const int64_t column = tile_id % info.columns, row = tile_id / info.columns;
    const int64_t left = info.margin + column * (int64_t{info.tile_width} + info.spacing);
    const int64_t top = info.margin + row * (int64_t{info.tile_height} + info.spacing);
    const double iw = info.image_width, ih = info.image_height;
    glm::mat3 matrix(1.0f);
    matrix[0][0] = static_cast<float>(info.tile_width / iw);
    matrix[1][1] = static_cast<float>(info.tile_height / ih);
    matrix[2][0] = static_cast<float>(static_cast<double>(left) / iw);
    matrix[2][1] = static_cast<float>(static_cast<double>(ih - static_cast<double>(top + info.tile_height)) / ih);
    return matrix;
}

std::vector<CTilemapBuffer::TileInfo> CTilemapBuffer::get_tiles_to_render_full_scan(
    const std::vector<int32_t>& gids, const glm::mat4& transformation_projection, TilesetDrawInfos& draw_infos) const
{
    return CollectTilesFullScan(gids, transformation_projection, &draw_infos);
}

std::vector<CTilemapBuffer::TileInfo> CTilemapBuffer::get_tiles_to_render(const std::vector<int32_t>& gids,
                                                                          const glm::mat4& transformation_projection,
                                                                          TilesetDrawInfos& draw_infos) const
{
    return CollectTiles(gids, transformation_projection, &draw_infos);
}

int32_t CTilemapBuffer::CollectedTile(int32_t tileset_index, int32_t local_id, TilesetDrawInfos* draw_infos) const
{
    const TilesetInfo& info = _tileset_infos[tileset_index];
    if (const auto animation = info.animations.find(local_id); animation != info.animations.end())
        local_id = AnimatedTile(animation->second, local_id);
    if (draw_infos && !draw_infos->contains(tileset_index))
        draw_infos->emplace(tileset_index, MakeTilesetDrawInfo(info));
    return local_id;
}

std::vector<CTilemapBuffer::TileInfo> CTilemapBuffer::CollectTilesFullScan(const std::vector<int32_t>& gids,
                                                                           const glm::mat4& transformation_projection,
                                                                           TilesetDrawInfos* draw_infos) const
{
    std::vector<TileInfo> tiles;
    if (_map_width < 1)
        return tiles;
    std::vector<glm::mat4> tile_matrices;
    tile_matrices.reserve(_tileset_infos.size());
    for (const TilesetInfo& info : _tileset_infos)
        tile_matrices.push_back(MakeTilesetDrawInfo(info).tile_matrix);
    for (size_t i = 0; i < gids.size(); ++i) {
        int32_t index = 0, local = 0;
        if (!ResolveGid(gids[i], index, local))
            continue;
        local = CollectedTile(index, local, draw_infos);
        const glm::mat4 c = transformation_projection * tile_matrices[static_cast<size_t>(index)];
        const float threshold = 1.0f + glm::length(ProjectTileCorner(c, 1.0f, 1.0f) - ProjectTileCorner(c, 0.0f, 0.0f));
        const int32_t column = static_cast<int32_t>(i % static_cast<size_t>(_map_width));
        const int32_t row = static_cast<int32_t>(i / static_cast<size_t>(_map_width));
        const glm::vec2 centre = ProjectTileCorner(c, static_cast<float>(column) + 0.5f, static_cast<float>(row) + 0.5f);
        if (centre.x >= -threshold && centre.x <= threshold && centre.y >= -threshold && centre.y <= threshold)
            tiles.push_back({static_cast<int32_t>(i), local, index});
    }
    return tiles;
}

std::vector<CTilemapBuffer::TileInfo> CTilemapBuffer::CollectTiles(const std::vector<int32_t>& gids,
                                                                   const glm::mat4& transformation_projection,
                                                                   TilesetDrawInfos* draw_infos) const
{
    if (_map_width < 1 || _tileset_infos.empty() || gids.empty())
        return {};
    // Every tile set has the first one's tile size, so one tile matrix serves all cells.
    const glm::mat4 c = transformation_projection * MakeTilesetDrawInfo(_tileset_infos.front()).tile_matrix;
    const bool affine = c[0][3] == 0.0f && c[1][3] == 0.0f && c[3][3] != 0.0f;
    // The cell centre (u, v) maps to (a u + b v + tx, c u + d v + ty) in the view.
    const double w = affine ? c[3][3] : 1.0;
    const double a = c[0][0] / w, b = c[1][0] / w, cc = c[0][1] / w, d = c[1][1] / w;
    const double tx = c[3][0] / w, ty = c[3][1] / w;
    const double det = a * d - b * cc;
    if (!affine || !std::isfinite(det) || std::abs(det) < 1e-30)
        return CollectTilesFullScan(gids, transformation_projection, draw_infos);

    const glm::vec2 corner0 = ProjectTileCorner(c, 0.0f, 0.0f), corner1 = ProjectTileCorner(c, 1.0f, 1.0f);
    const double threshold = 1.0 + glm::length(corner1 - corner0);
    // The view's square widened by the threshold, mapped back into cell space.
    double u_min = INFINITY, u_max = -INFINITY, v_min = INFINITY, v_max = -INFINITY;
    for (const double x : {-threshold, threshold})
        for (const double y : {-threshold, threshold}) {
            const double px = x - tx, py = y - ty;
            const double u = (d * px - b * py) / det;
            const double v = (-cc * px + a * py) / det;
            u_min = std::min(u_min, u), u_max = std::max(u_max, u);
            v_min = std::min(v_min, v), v_max = std::max(v_max, v);
        }
    const int64_t width = _map_width;
    const int64_t rows = (static_cast<int64_t>(gids.size()) + width - 1) / width;
    // One spare cell on each side covers the float rounding of the exact test below.
    const auto clamp_range = [](double low, double high, int64_t count, int64_t& first, int64_t& last) {
        const double lo = std::floor(low - 0.5) - 1.0, hi = std::ceil(high - 0.5) + 1.0;
        first = lo < 0.0 ? 0 : (lo >= static_cast<double>(count) ? count : static_cast<int64_t>(lo));
        last = hi < 0.0 ? -1 : (hi >= static_cast<double>(count) ? count - 1 : static_cast<int64_t>(hi));
    };
    if (!std::isfinite(u_min) || !std::isfinite(u_max) || !std::isfinite(v_min) || !std::isfinite(v_max))
        return CollectTilesFullScan(gids, transformation_projection, draw_infos);
    int64_t column_first = 0, column_last = 0, row_first = 0, row_last = 0;
    clamp_range(u_min, u_max, width, column_first, column_last);
    clamp_range(v_min, v_max, rows, row_first, row_last);

    std::vector<TileInfo> tiles;
    const float threshold_f = 1.0f + glm::length(corner1 - corner0);
    for (int64_t row = row_first; row <= row_last; ++row)
        for (int64_t column = column_first; column <= column_last; ++column) {
            const int64_t i = row * width + column;
            if (i >= static_cast<int64_t>(gids.size()))
                break;
            int32_t index = 0, local = 0;
            if (!ResolveGid(gids[static_cast<size_t>(i)], index, local))
                continue;
            const glm::vec2 centre =
                ProjectTileCorner(c, static_cast<float>(column) + 0.5f, static_cast<float>(row) + 0.5f);
            if (!(centre.x >= -threshold_f && centre.x <= threshold_f && centre.y >= -threshold_f &&
                  centre.y <= threshold_f))
                continue;
            local = CollectedTile(index, local, draw_infos);
            tiles.push_back({static_cast<int32_t>(i), local, index});
        }
    return tiles;
}

void CTilemapBuffer::RefreshDrawCaches()
{
    // A set's texture matrices are kept for at most this many tiles; a larger set works out the rest
    // per draw.
    constexpr int32_t kMaxKeptTiles = 65536;
    _draw_caches.resize(_tileset_infos.size());
    for (size_t index = 0; index < _tileset_infos.size(); ++index) {
        const TilesetInfo& info = _tileset_infos[index];
        const TilesetGeometry geometry{info.tile_width, info.tile_height, info.image_width, info.image_height,
                                       info.margin,     info.spacing,     info.columns,     info.tile_count};
        TilesetDrawCache& cache = _draw_caches[index];
        if (cache.made && cache.geometry == geometry)
            continue;
        cache.geometry = geometry;
        cache.made = true;
        cache.tile_matrix = MakeTilesetDrawInfo(info).tile_matrix;
        cache.texture_matrices.clear();
        // Without columns no tile has a place in the image.
        if (info.columns < 1)
            continue;
        const int32_t kept = std::clamp(info.tile_count, 0, kMaxKeptTiles);
        cache.texture_matrices.reserve(static_cast<size_t>(kept));
        for (int32_t id = 0; id < kept; ++id)
            cache.texture_matrices.push_back(TileTextureMatrix(info, id));
    }
}

std::vector<CTilemapBuffer::TileDraw> CTilemapBuffer::get_tile_draws(const std::vector<int32_t>& gids,
                                                                     const glm::mat4& transformation_projection)
{
    RefreshDrawCaches();
    const std::vector<TileInfo> tiles = CollectTiles(gids, transformation_projection, nullptr);
    std::vector<TileDraw> draws;
    draws.reserve(tiles.size());
    for (const TileInfo& tile : tiles) {
        const TilesetDrawCache& cache = _draw_caches[static_cast<size_t>(tile.tileset_index)];
        TileDraw& draw = draws.emplace_back();
        draw.cell = tile.cell;
        draw.tileset_index = tile.tileset_index;
        draw.tile_matrix = &cache.tile_matrix;
        draw.texture_matrix = tile.tile_id >= 0 && static_cast<size_t>(tile.tile_id) < cache.texture_matrices.size()
                                  ? cache.texture_matrices[static_cast<size_t>(tile.tile_id)]
                                  : TileTextureMatrix(_tileset_infos[static_cast<size_t>(tile.tileset_index)],
                                                      tile.tile_id);
    }
    return draws;
}

}  // namespace zav
