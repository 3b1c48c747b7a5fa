// One tile map read from a Tiled JSON map file: its grid, tile sets, tile animations and tile
// layers. Shared through the tile-map cache by the map object, its layers, the walk area and the
// tile colliders; draws one layer at a time for a tile-layer object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "Code/81.Components/Component.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/ReadBound.h"

namespace zav {

class NObj;
class NStream;
class Texture;

class CTilemapBuffer : public CComponent {
public:
    class CTilemapBufferImpl;

    struct TileAnimationFrame {
        int32_t tile_id = 0;
        double duration_ms = 0.0;
    };
    struct TileAnimation {
        double total_duration_ms = 0.0;
        double clock_ms = 0.0;
        std::vector<TileAnimationFrame> frames;
    };
    struct TilesetInfo {
        int32_t firstgid = 0;
        int32_t tile_height = 0;
        int32_t tile_width = 0;
        int32_t image_width = 0;
        int32_t image_height = 0;
        int32_t margin = 0;
        int32_t spacing = 0;
        int32_t columns = 0;
        int32_t tile_count = 0;
        std::unordered_map<int32_t, TileAnimation> animations;
    };
    struct LayerInfo {
        // Row after row, map width cells per row.
        std::vector<int32_t> gids;
        bool visible = true;
    };
    // One tile to draw: cell index, local tile id after animation, tile-set index.
    struct TileInfo {
        int32_t cell = 0;
        int32_t tile_id = 0;
        int32_t tileset_index = 0;
        bool operator==(const TileInfo&) const = default;
    };
    // A tile set's matrix for one draw: the unit quad scaled to one tile.
    struct TilesetDrawInfo {
        glm::mat4 tile_matrix{1.0f};
    };
    using TilesetDrawInfos = std::unordered_map<int32_t, TilesetDrawInfo>;
    // One tile a layer draw makes: its cell, its texture matrix and its set's tile matrix.
    struct TileDraw {
        int32_t cell = 0;
        int32_t tileset_index = 0;
        glm::mat3 texture_matrix{1.0f};
        const glm::mat4* tile_matrix = nullptr;
    };

    // Bounds of what a map may cost before any of it is kept.
    static constexpr uint64_t kMaxFileBytes = ReadBound::kMapBytes;
    static constexpr int64_t kMaxCells = 4194304;
    static constexpr int64_t kMaxLayers = 1000;

    CTilemapBuffer();
    ~CTilemapBuffer() override;

    // A member-wise copy that shares the drawing implementation.
    std::unique_ptr<CComponent> Clone() const override;
    void Update(double ms) override { UpdateAnimations(ms); }

    // Fills the buffer from a Tiled JSON map; false on any refusal, with nothing thrown.
    bool loadFromStream(const std::shared_ptr<NStream>& stream);
    // The line the cache logs for a refusal that names its own reason; empty otherwise.
    const std::wstring& LoadError() const { return _load_error; }

    // Advances every tile animation's clock by the delta.
    void UpdateAnimations(double delta_ms);

    // Draws the layer with the object's transform, colour, blend mode and effects.
    void RenderLayer(NObj& layer_obj, const std::wstring& layer_name);

    // The cells of the gids whose tiles can be in view under the transformation-projection, in
    // cell order; fills draw_infos with the matrices of every tile set it meets. With an affine
    // matrix only the cells near the view are tested.
    std::vector<TileInfo> get_tiles_to_render(const std::vector<int32_t>& gids, const glm::mat4& transformation_projection,
                                              TilesetDrawInfos& draw_infos) const;
    // The same list from a test of every cell.
    std::vector<TileInfo> get_tiles_to_render_full_scan(const std::vector<int32_t>& gids,
                                                        const glm::mat4& transformation_projection,
                                                        TilesetDrawInfos& draw_infos) const;

    // The texture matrix that maps the unit quad onto a tile's rectangle in its set's image.
    static glm::mat3 TileTextureMatrix(const TilesetInfo& info, int32_t tile_id);

    // The visible tiles of the gids with their matrices, as a draw uses them. The matrices of each set
    // are kept between draws and made again when the set's geometry changes; animated tiles take
    // the matrix of the frame they show.
    std::vector<TileDraw> get_tile_draws(const std::vector<int32_t>& gids, const glm::mat4& transformation_projection);

    // The tile a clock shows: the first frame whose running duration reaches it, else the tile's own.
    static int32_t AnimatedTile(const TileAnimation& animation, int32_t tile_id);

    int32_t GetMapWidth() const { return _map_width; }
    int32_t GetMapHeight() const { return _map_height; }
    int32_t GetTileWidth() const { return _tile_width; }
    int32_t GetTileHeight() const { return _tile_height; }
    const std::vector<std::wstring>& GetLayerNames() const { return _layer_names; }
    // Null for a name the map lacks.
    const LayerInfo* GetLayerInfo(const std::wstring& name) const;
    const std::vector<TilesetInfo>& GetTilesetInfos() const { return _tileset_infos; }
    std::vector<TilesetInfo>& GetTilesetInfos() { return _tileset_infos; }
    const std::vector<NFilepath>& GetTilesetFilepaths() const { return _tileset_filepaths; }
    const std::vector<std::shared_ptr<Texture>>& GetTilesetTextures() const { return _tileset_textures; }
    const std::map<int32_t, int32_t>& GetFirstgidToTileset() const { return _firstgid_to_tileset_filepath; }
    const NFilepath& GetFilepath() const { return _filepath; }
    const std::shared_ptr<CTilemapBufferImpl>& GetImpl() const { return _impl; }

private:
    CTilemapBuffer(const CTilemapBuffer&) = default;

    // What a set's kept draw matrices were made from.
    struct TilesetGeometry {
        int32_t tile_width = 0, tile_height = 0, image_width = 0, image_height = 0;
        int32_t margin = 0, spacing = 0, columns = 0, tile_count = 0;
        bool operator==(const TilesetGeometry&) const = default;
    };
    struct TilesetDrawCache {
        TilesetGeometry geometry;
        bool made = false;
        glm::mat4 tile_matrix{1.0f};
        // By local tile id; ids past the end are worked out per draw.
        std::vector<glm::mat3> texture_matrices;
    };

    void RenderLayer_Actual(NObj& layer_obj, const std::wstring& layer_name);
    // The visible tiles; fills draw_infos when given.
    std::vector<TileInfo> CollectTiles(const std::vector<int32_t>& gids, const glm::mat4& transformation_projection,
                                       TilesetDrawInfos* draw_infos) const;
    std::vector<TileInfo> CollectTilesFullScan(const std::vector<int32_t>& gids,
                                               const glm::mat4& transformation_projection,
                                               TilesetDrawInfos* draw_infos) const;
    // Makes again the kept matrices of every set whose geometry changed since they were made.
    void RefreshDrawCaches();
    // The tile set of a gid as (index, local id); none for an empty cell or one outside every set.
    bool ResolveGid(int32_t gid, int32_t& tileset_index, int32_t& local_id) const;
    // The tile a cell of that set shows now (its animation frame), with the set's draw info added to
    // draw_infos, when given, the first time the set is met.
    int32_t CollectedTile(int32_t tileset_index, int32_t local_id, TilesetDrawInfos* draw_infos) const;
    // Reports, once per layer, the cells whose gids no tile set holds.
    void ReportUnknownGids();

    int32_t _map_width = 0;
    int32_t _map_height = 0;
    int32_t _tile_height = 0;
    int32_t _tile_width = 0;
    std::vector<NFilepath> _tileset_filepaths;
    std::map<int32_t, int32_t> _firstgid_to_tileset_filepath;
    std::vector<TilesetInfo> _tileset_infos;
    std::vector<std::shared_ptr<Texture>> _tileset_textures;
    std::unordered_map<std::wstring, LayerInfo> _layer_info;
    std::vector<std::wstring> _layer_names;
    NFilepath _filepath;
    std::shared_ptr<CTilemapBufferImpl> _impl;
    std::wstring _load_error;
    std::vector<TilesetDrawCache> _draw_caches;
};

}  // namespace zav
