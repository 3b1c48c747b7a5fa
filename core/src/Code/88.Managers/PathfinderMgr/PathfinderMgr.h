// The path finder: the one walk area (a tile layer, or a model's terrain) that tile sprites and tile
// characters stand on. It answers which cells can be walked, the straight routes of tile moves, the
// pixel and world centres of cells, and keeps objects with a terrain component on a model's surface.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/LineTrackVar.h"
#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class NObj;
class NFilepath;

class CPathfinderMgr : public CoreUtility::Singleton<CPathfinderMgr> {
public:
    // Model vertex positions: x, then z, then the heights at that (x, z).
    using TerrainPositions = std::map<float, std::map<float, std::set<float>>>;

    CPathfinderMgr();
    virtual ~CPathfinderMgr();

    // Follows the bound name: binds an object that newly bears it, forgets a name no object bears,
    // and, on a tile layer, gathers the cells that tile objects stand on or step into.
    void Update();

    // Binds the tile layer (or model) of that name; false, with the binding kept, for anything else.
    bool setWalkArea(const std::wstring& name);
    // Binds the model of that name as a terrain walk area; false, with the binding kept, without
    // one or without vertex positions.
    bool setWalkArea_Model(const std::wstring& name);

    // The "CPathfinderMgr" element of a save document: the walk area's name.
    bool SaveToData(pugi::xml_node parent);
    // From the parent's "CPathfinderMgr"; the next Update binds the object of that name. False
    // after a failed check without one.
    bool CreateFromData(const pugi::xml_node& parent);

    // The world position of a walk-grid cell's centre; none, after an error, without a walk area.
    virtual std::optional<CoreMath::Vector3f> TileToWorld(int32_t column, int32_t row);
    // Whether a tile layer or a model is bound as the walk area (after following the name).
    virtual bool HasWalkAreaObj() const;
    // The bound walk-area object; empty, after a failed check, without one.
    virtual std::shared_ptr<NObj> GetWalkAreaObj() const;
    // Unbinds the walk area; the grid and the terrain stay until the next binding.
    virtual void ClearWalkArea();
    // Stands an object with a terrain component on a model walk area; nothing without one.
    virtual void update_transform(NObj& obj, float height_offset);
    // The walk-area pixel of a cell's centre; none, after an error, without a walk area.
    virtual std::optional<CoreMath::Vector2i> TileToPixel(int32_t column, int32_t row);
    // The walk grid's cell width and height in pixels, of the last tile layer bound.
    virtual CoreMath::Vector2i GetCellSize() const { return {_cell_width, _cell_height}; }

    // The cells of a straight walk from one cell to another, both included; empty when a stepped
    // cell lies outside the grid, cannot be walked or is held. The start cell is never refused.
    std::deque<CoreMath::Vector2i> GetRoute(const CoreMath::Vector2i& from, const CoreMath::Vector2i& to) const;
    // The cell no longer counts as held until the next Update.
    void UpdateCellEntry(int32_t column, int32_t row);
    // A cell of the grid whose tile is not empty.
    bool IsWalkable(int32_t column, int32_t row) const;
    CoreMath::Vector2i GetGridSize() const { return {_grid_columns, _grid_rows}; }
    // Bytes the walk table takes.
    size_t WalkTableBytes() const { return _walk_table.size() * sizeof(uint64_t); }
    const TerrainPositions& GetTerrainPositions() const { return positions; }

    // A glTF file's vertex positions, each placed by its node within the model; none when the file
    // cannot be had or holds no positions.
    static std::optional<TerrainPositions> fetch_position_data(const NFilepath& path);

private:
    // What following the name did to the held object.
    enum class RefUpdate : int32_t { none = 0, object_with_name_not_found = 1, changed = 2, same = 3 };
    RefUpdate UpdateRef(const std::wstring& name);
    bool IsHeld(int32_t column, int32_t row) const;

    // One bit per cell of the bound layer's grid, row after row.
    std::vector<uint64_t> _walk_table;
    int32_t _grid_columns = 0;
    int32_t _grid_rows = 0;
    int32_t _cell_width = 0;
    int32_t _cell_height = 0;
    TerrainPositions positions;
    LineTrackVar<std::wstring> _walk_tilelayer_name;
    std::shared_ptr<NObj> _walk_area_ref;
    // Column to the rows held there.
    std::unordered_map<int32_t, std::unordered_set<int32_t>> _occupied_cells;
};

}  // namespace zav
