/*
 * Binds one scene object, found by name, as the walk area and answers questions about its cells.
 * Update drives the work: UpdateRef follows the name to an object, setWalkArea reads a newly bound
 * layer's tiles into a bit table, and the cells that tile objects hold are then gathered afresh.
 * GetRoute tests each step against both the table and the held cells, so its answers are as fresh
 * as the last Update. TileToPixel and TileToWorld need a bound object, and the first of them runs
 * Update itself when there is none.
 */
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <glm/glm.hpp>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/Tilemap/NTilelayer.h"
#include "Code/81.Components/Buffers/TilemapBuffer.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

CPathfinderMgr::CPathfinderMgr() : _walk_tilelayer_name(std::wstring()) {}

CPathfinderMgr::~CPathfinderMgr() = default;

// Moves only the held reference. The name, the grid and the terrain are left to the caller, which
// must act on the result: after "changed" the grid still describes the object bound before.
CPathfinderMgr::RefUpdate CPathfinderMgr::UpdateRef(const std::wstring& name)
{
    if (name.empty()) {
        if (!_walk_area_ref)
            return RefUpdate::none;
        _walk_area_ref.reset();
        return RefUpdate::changed;
    }
    // The scene is searched only when the held object has ended, was renamed or is not the one
    // asked for.
    if (_walk_area_ref && !is_terminated_state(_walk_area_ref->GetRunState()) && _walk_area_ref->getName() == name)
        return RefUpdate::same;
    std::shared_ptr<NObj> found = CObjHelper::getObjWithName(name);
    // An object that has ended counts as not found, so the walk area never binds to one on its way
    // out.
    if (found && is_terminated_state(found->GetRunState()))
        found.reset();
    if (!found) {
        _walk_area_ref.reset();
        return RefUpdate::object_with_name_not_found;
    }
    if (found == _walk_area_ref)
        return RefUpdate::same;
    _walk_area_ref = std::move(found);
    return RefUpdate::changed;
}

void CPathfinderMgr::Update()
{
    const RefUpdate result = UpdateRef(_walk_tilelayer_name.getCurVal());
    // With the name forgotten, later updates don't search for it again. An object that takes this
    // name afterwards is bound only once the name is set anew.
    if (result == RefUpdate::object_with_name_not_found)
        _walk_tilelayer_name.setCurVal(std::wstring());
    const std::wstring name = _walk_tilelayer_name.getCurVal();
    // A restored name or a new object under the old name arrives here as "changed", and its tiles
    // must be read. The UpdateRef inside setWalkArea then finds the object already bound and
    // reports "same".
    if (result == RefUpdate::changed && !name.empty() && !setWalkArea(name))
        CHECK_FAILED("setWalkArea(_walk_tilelayer_name_new)");

    if (!_walk_area_ref || _walk_area_ref->getNType() != NType::tilemap_layer)
        return;
    // Built from nothing each time, so cells that objects have left drop out, and a cell freed by
    // UpdateCellEntry is held again if an object still stands there.
    _occupied_cells.clear();
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithNTypes({NType::tilemap_cg, NType::tilemap_char})) {
        const CTileConfiguration* tiles =
            obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTileConfiguration>();
        if (!tiles) {
            CHECK_FAILED("false");
            continue;
        }
        const CoreMath::Vector2i& cell = tiles->GetCurrentTile();
        _occupied_cells[cell.x()].insert(cell.y());
        // An object under way holds two cells: standing on (3, 4) with (4, 4) next on its route,
        // it blocks both, so no other route leads into the cell it is about to enter.
        if (!tiles->_destination_route.empty()) {
            const CoreMath::Vector2i& next = tiles->_destination_route.front();
            _occupied_cells[next.x()].insert(next.y());
        }
    }
}

bool CPathfinderMgr::setWalkArea(const std::wstring& name)
{
    const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(name);
    if (obj && obj->getNType() == NType::model)
        return setWalkArea_Model(name);
    auto* layer = dynamic_cast<NTilelayer*>(obj.get());
    // A refused object returns before anything is changed, so the previous binding and its grid
    // stay in use.
    if (!obj || obj->getNType() != NType::tilemap_layer || !layer) {
        ZAV_LOG_ERROR(L"could not find obj: {} that can be a walkable area (tile layer)", name);
        return false;
    }

    // For a layer without a buffer the table stays empty, and the size test in IsWalkable then
    // refuses every cell.
    _walk_table.clear();
    if (UpdateRef(name) == RefUpdate::object_with_name_not_found) {
        CHECK_FAILED("update_result != ReferenceObject::UpdateResult::object_with_name_not_found");
        return false;
    }
    const std::shared_ptr<CTilemapBuffer> buffer = layer->Buffer();
    if (buffer) {
        _grid_columns = std::max(buffer->GetMapWidth(), 0);
        _grid_rows = std::max(buffer->GetMapHeight(), 0);
        _cell_width = buffer->GetTileWidth();
        _cell_height = buffer->GetTileHeight();
        const size_t cells = static_cast<size_t>(_grid_columns) * static_cast<size_t>(_grid_rows);
        // Rounded up to whole 64-bit words: 100 cells take 163 / 64 = 2 words, 64 cells take 1.
        _walk_table.assign((cells + 63) / 64, 0);
        if (const CTilemapBuffer::LayerInfo* info = buffer->GetLayerInfo(layer->_layer_name)) {
            // A tile list shorter than the grid leaves the remaining cells unwalkable; a longer
            // one is cut at the grid's end.
            const size_t count = std::min(cells, info->gids.size());
            for (size_t i = 0; i < count; ++i)
                if (info->gids[i] != 0)
                    _walk_table[i / 64] |= uint64_t{1} << (i % 64);
        }
    }
    _walk_tilelayer_name.setCurVal(name);
    return true;
}

void CPathfinderMgr::ClearWalkArea()
{
    // The name has to go as well as the object, or the next Update would bind the same object
    // again.
    _walk_tilelayer_name.setCurVal(std::wstring());
    UpdateRef(std::wstring());
}

// Asking runs a whole Update, so this const call can bind another object, rebuild the grid and
// gather the held cells again.
bool CPathfinderMgr::HasWalkAreaObj() const
{
    // The manager is only ever reached through its instance; the answer follows the scene.
    const_cast<CPathfinderMgr*>(this)->Update();
    return _walk_area_ref != nullptr;
}

// Gives the binding as the last Update left it, without following the name first.
std::shared_ptr<NObj> CPathfinderMgr::GetWalkAreaObj() const
{
    if (!_walk_area_ref)
        CHECK_FAILED("obj != nullptr");
    return _walk_area_ref;
}

std::optional<CoreMath::Vector2i> CPathfinderMgr::TileToPixel(int32_t column, int32_t row)
{
    // A load drops the object and leaves its name: a walk restored with the game asks before the
    // next update has bound the new one.
    if (!_walk_area_ref)
        Update();
    if (!_walk_area_ref) {
        ZAV_LOG_ERROR(L"attempting to get pixel info from walkarea, without walkarea object");
        return std::nullopt;
    }
    // Any column a script gives: the product is taken in 64 bits and the result kept in range.
    const auto centre = [](int32_t index, int32_t size) {
        // Half a cell is added to reach the centre: column 3 of 32-pixel cells gives 96 + 16 =
        // 112.
        const float value = static_cast<float>(static_cast<int64_t>(index) * size) + static_cast<float>(size) * 0.5f;
        constexpr float low = static_cast<float>(std::numeric_limits<int32_t>::min());
        // The largest int32_t would round up to 2^31 as a float, and converting that back is
        // undefined; the lower limit, -2^31, is exact.
        constexpr float high = 2147483520.0f;  // the largest float below 2^31
        return static_cast<int32_t>(std::clamp(value, low, high));
    };
    return CoreMath::Vector2i(centre(column, _cell_width), centre(row, _cell_height));
}

std::optional<CoreMath::Vector3f> CPathfinderMgr::TileToWorld(int32_t column, int32_t row)
{
    const std::optional<CoreMath::Vector2i> pixel = TileToPixel(column, row);
    if (!pixel)
        return std::nullopt;
    // The reference can't be null here, since TileToPixel gives no pixel without a walk area.
    CTransform* transform = _walk_area_ref->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTransform>();
    if (!transform) {
        CHECK(transform);
        return std::nullopt;
    }
    const glm::vec4 world = transform->GetTransformWorld() *
                            glm::vec4(static_cast<float>(pixel->x()), static_cast<float>(pixel->y()), 0.0f, 1.0f);
    return CoreMath::Vector3f(world.x / world.w, world.y / world.w, world.z / world.w);
}

bool CPathfinderMgr::IsWalkable(int32_t column, int32_t row) const
{
    // Needed before the index is formed: in a grid 10 wide, (12, 0) would read index 12, which is
    // cell (2, 1).
    if (column < 0 || row < 0 || column >= _grid_columns || row >= _grid_rows)
        return false;
    // The same row-after-row order in which setWalkArea filled the table.
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(_grid_columns) + static_cast<size_t>(column);
    return index / 64 < _walk_table.size() && ((_walk_table[index / 64] >> (index % 64)) & 1u) != 0;
}

bool CPathfinderMgr::IsHeld(int32_t column, int32_t row) const
{
    const auto found = _occupied_cells.find(column);
    return found != _occupied_cells.end() && found->second.count(row) != 0;
}

// Walks along the row first and then along the column, and tries no other way round: (1, 1) to (3,
// 2) gives (1, 1), (2, 1), (3, 1), (3, 2). One refused cell makes the whole route empty.
std::deque<CoreMath::Vector2i> CPathfinderMgr::GetRoute(const CoreMath::Vector2i& from,
                                                        const CoreMath::Vector2i& to) const
{
    // Staying in place succeeds even on a held or unwalkable cell.
    if (from == to)
        return {from};
    std::deque<CoreMath::Vector2i> route{from};
    // Every stepped cell must lie inside the grid: outside it a cell's index would name a cell of
    // another row.
    const auto run = [&](int32_t fixed, int32_t start, int32_t goal, bool along_x) {
        const int32_t step = goal > start ? 1 : -1;
        // The goal itself is included: from 5 to 3 this visits 4 and 3 and ends at 2. The counter
        // has 64 bits because goal + step can pass the int32_t range.
        for (int64_t at = static_cast<int64_t>(start) + step; at != static_cast<int64_t>(goal) + step; at += step) {
            const auto moving = static_cast<int32_t>(at);
            const CoreMath::Vector2i cell = along_x ? CoreMath::Vector2i(moving, fixed) : CoreMath::Vector2i(fixed, moving);
            if (!IsWalkable(cell.x(), cell.y()) || IsHeld(cell.x(), cell.y()))
                return false;
            route.push_back(cell);
        }
        return true;
    };
    if (to.x() != from.x()) {
        // A goal column outside the grid is refused at once instead of after stepping up to the
        // edge.
        if (to.x() < 0 || to.x() >= _grid_columns || !run(from.y(), from.x(), to.x(), true))
            return {};
    }
    if (to.y() != from.y()) {
        // The second leg starts from the corner, so it runs in the goal's column.
        if (to.y() < 0 || to.y() >= _grid_rows || !run(to.x(), from.y(), to.y(), false))
            return {};
    }
    return route;
}

// Rows are kept without a count, so one call frees the cell even when several objects hold it.
void CPathfinderMgr::UpdateCellEntry(int32_t column, int32_t row)
{
    if (auto found = _occupied_cells.find(column); found != _occupied_cells.end())
        found->second.erase(row);
}

}  // namespace zav
