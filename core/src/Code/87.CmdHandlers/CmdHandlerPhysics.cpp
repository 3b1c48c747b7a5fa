// Collision shapes for objects, walk-area cells and whole tile layers: colliderRect, addColliderRect,
// addColliderSphere, colliderTile, addColliderTile, addColliderTileLayer and clearChildColliders.
#include "Code/87.CmdHandlers/CmdHandlerPhysics.h"

#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/Physics/NColliderRect.h"
#include "Code/80.Obj/Tilemap/NTilelayer.h"
#include "Code/81.Components/Buffers/TilemapBuffer.h"
#include "Code/81.Components/Collider/Collider.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlerMap.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The most tile colliders one layer may make: a 256 x 256 layer of walls.
constexpr size_t kMaxLayerColliders = 65536;

// False, after the lookup's error or "already exists", unless the name is free for a collider: an
// existing collider is never replaced.
bool ColliderNameIsFree(const std::wstring& name)
{
    const CObjHelper::ObjSearchResult found = CObjHelper::getObjWithName_andOfType(name, {NType::collider_rect}, true);
    if (!found.is_valid_search)
        return false;
    if (found.foundEntity) {
        ZAV_LOG_ERROR(L"collider with name: {} already exists.", name);
        return false;
    }
    return true;
}

// Gives 0 when there is no collider manager, so a collider can still be built without one;
// otherwise the manager turns the group's name into the number stored in group_id.
int32_t GroupId(const std::wstring& group)
{
    return CColliderMgr::Exists() ? CColliderMgr::GetInstance().GetCollisionGroupID(group) : 0;
}

// Looks at the last word alone, so preventEntry has to close the line. The list must not be empty,
// because back() on an empty vector is undefined; the callers have already read tokens[1] by then.
bool PreventsEntry(const std::vector<std::wstring>& tokens)
{
    return CCommandHelper::tokenIsCmdOption(tokens.back(), L"preventEntry");
}

// A line that ends too early fails in the same way as a word that is no number. After true, the
// caller may index tokens[first] to tokens[first + count - 1] without a size check of its own.
bool NumbersFrom(const std::vector<std::wstring>& tokens, size_t first, size_t count)
{
    for (size_t i = first; i < first + count; ++i)
        if (i >= tokens.size() || !NHelper::checkStringIsNumber(tokens[i]))
            return false;
    return true;
}

// addColliderRect and addColliderSphere: the head picks name and group, then four numbers.
CommandResult AttachCollider(const ParseInfo& info, bool sphere)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::wstring parent_name = CVarParserMgr::EvaluateArgument(tokens[1]);
    std::wstring name = parent_name + L"_collider";
    std::wstring group = parent_name;
    size_t first = 2;
    // Three heads are told apart by where the first number stands. `box 0 0 32 16` gives name
    // box_collider, group box and first 2; `box walls 0 0 32 16` keeps that name, with group walls
    // and first 3; `box hit walls 0 0 32 16` gives name hit, group walls and first 4. The words up
    // to tokens[3] are read before the range check below, so the line must hold that many.
    if (!NHelper::checkStringIsNumber(tokens[2])) {
        if (NHelper::checkStringIsNumber(tokens[3])) {
            group = CVarParserMgr::EvaluateArgument(tokens[2]);
            first = 3;
        } else {
            name = CVarParserMgr::EvaluateArgument(tokens[2]);
            group = CVarParserMgr::EvaluateArgument(tokens[3]);
            first = 4;
        }
    }
    if (!NumbersFrom(tokens, first, 4))
        return CommandResult::error_invalid_input;
    // The parent and the name are both tested before a collider is made, so either refusal leaves
    // the objects as they were.
    const std::shared_ptr<NObj> parent = CObjHelper::getObjWithName(parent_name);
    if (!parent) {
        ZAV_LOG_ERROR(L"parent: {} does not exist", parent_name);
        return CommandResult::failure_error_handled;
    }
    if (!ColliderNameIsFree(name))
        return CommandResult::failure_error_handled;

    const auto x = static_cast<float>(CmdHandlers::TokenToDouble(tokens[first]));
    const auto y = static_cast<float>(CmdHandlers::TokenToDouble(tokens[first + 1]));
    // The last two of the four numbers differ by shape. A rectangle takes them as width and
    // height; a sphere hands the fourth to SetSphere and keeps the third for the transform below.
    // Sizes go through TokenToInt, while x and y may have fractions.
    const std::shared_ptr<NColliderRect> collider =
        sphere ? NColliderRect::SetSphere(name, static_cast<float>(CmdHandlers::TokenToInt(tokens[first + 3])))
               : NColliderRect::SetRect(name, CmdHandlers::TokenToInt(tokens[first + 2]),
                                        CmdHandlers::TokenToInt(tokens[first + 3]));
    if (!collider)
        return CommandResult::failure_error_handled;
    NState_Abstract& record = collider->GetAbstractState(NStateGetMethod::GET);
    CTransform& transform = record.GetComponent<CTransform>();
    // Placed from the parent's centre.
    if (parent->GetAbstractState(NStateGetMethod::GET).HasComponent<CTransform>())
        transform._parent_child_relationship = 1;
    if (sphere)
        transform.SetCreateOriginXYR(x, y, static_cast<float>(CmdHandlers::TokenToDouble(tokens[first + 2])));
    else
        transform.SetCreateOriginXY(x, y);
    CCollider& shape = record.GetComponent<CCollider>();
    shape.group_id = GroupId(group);
    shape.prevent_entry = PreventsEntry(tokens);
    // The parent existed before this command, so its state is taken with PUSH before its child
    // list changes, while the new collider's record is taken with GET. A parent without a CNode
    // and a refused AddChild end in the same failure.
    CNode* children = parent->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CNode>();
    if (!children || !children->AddChild(collider)) {
        CHECK_FAILED("parent->GetAbstractState(NStateGetMethod::PUSH) .GetComponent<CNode>().AddChild(obj)");
        return CommandResult::failure_error_handled;
    }
    return CommandResult::success;
}

}  // namespace

namespace CmdHandlers {

// Builds a rectangle exactly one walk-area cell in size, places it by cell number and hangs it
// under the walk-area object. It tests neither the name nor the walk area beforehand: colliderTile
// and addColliderTileLayer do that first.
CommandResult PlaceColliderTile(const std::wstring& name, const std::wstring& group, int32_t column, int32_t row)
{
    CPathfinderMgr& pathfinder = CPathfinderMgr::GetInstance();
    const CoreMath::Vector2i cell = pathfinder.GetCellSize();
    const std::shared_ptr<NColliderRect> collider = NColliderRect::SetRect(name, cell.x(), cell.y());
    if (!collider)
        return CommandResult::failure_error_handled;
    NState_Abstract& record = collider->GetAbstractState(NStateGetMethod::GET);
    CTransform& transform = record.GetComponent<CTransform>();
    // Column and row are multiplied by the cell size in 64 bits and only then made float: with
    // cells 32 wide, column 100000000 gives 3200000000, which a 32-bit int cannot hold. An
    // ordinary cell (3, 2) of 32 x 32 lands at (96, 64).
    transform.SetXY(static_cast<float>(static_cast<int64_t>(column) * cell.x()),
                    static_cast<float>(static_cast<int64_t>(row) * cell.y()));
    transform.SetBoundsCentered(static_cast<float>(cell.x()), static_cast<float>(cell.y()));
    CCollider& shape = record.GetComponent<CCollider>();
    shape.group_id = GroupId(group);
    // The same shape and collision type are set in addColliderTile, so tile colliders made by
    // either route are judged alike. Change the two places together.
    shape.shape = ColliderType::rect_tile;
    shape.accept_collision_type = JudgeCollisionType::tile_overlap;
    // The cell is stored as column and row as well as through the position, so the tile can be
    // read back without dividing by the cell size.
    record.AddComponent<CTileConfiguration>().SetCurrentTile({column, row});
    const std::shared_ptr<NObj> walk_area = pathfinder.GetWalkAreaObj();
    CNode* children = walk_area ? walk_area->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CNode>() : nullptr;
    // && binds tighter than ?:, so the whole pair is the condition, and AddChild is not called
    // when the walk area or its CNode is absent.
    return children && children->AddChild(collider) ? CommandResult::success : CommandResult::failure_error_handled;
}

}  // namespace CmdHandlers

namespace NCommands {

// Makes a collider with no parent, through CreateObject. The group word is optional: `wall 10 20
// 32 16` uses wall as its own group and reads numbers from word 2, while `wall solid 10 20 32 16`
// uses group solid and reads from word 3.
CommandResult Execute_colliderRect(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const bool grouped = !NHelper::checkStringIsNumber(tokens[2]);
    const std::wstring group = grouped ? CVarParserMgr::EvaluateArgument(tokens[2]) : name;
    const size_t first = grouped ? 3 : 2;
    // Checked ahead of the name, so a malformed line is reported as invalid input even when the
    // name is also taken.
    if (!NumbersFrom(tokens, first, 4))
        return CommandResult::error_invalid_input;
    if (!ColliderNameIsFree(name))
        return CommandResult::failure_error_handled;
    const auto x = static_cast<float>(CmdHandlers::TokenToDouble(tokens[first]));
    const auto y = static_cast<float>(CmdHandlers::TokenToDouble(tokens[first + 1]));
    const int32_t width = CmdHandlers::TokenToInt(tokens[first + 2]);
    const int32_t height = CmdHandlers::TokenToInt(tokens[first + 3]);

    // Both lambdas below capture this function's locals by reference, so they may run only while
    // this call lasts and must not be kept for later.
    CmdHandlers::ObjCreation creation;
    creation.type = NType::collider_rect;
    creation.name = name;
    creation.create = [&] { return std::shared_ptr<NObj>(NColliderRect::SetRect(name, width, height)); };
    creation.fill = [&](NObj& obj) {
        NState_Abstract& record = obj.GetAbstractState(NStateGetMethod::GET);
        record.GetComponent<CTransform>().SetCreateOriginXY(x, y);
        CCollider& shape = record.GetComponent<CCollider>();
        shape.group_id = GroupId(group);
        shape.prevent_entry = PreventsEntry(tokens);
    };
    return CmdHandlers::CreateObject(creation);
}

CommandResult Execute_addColliderRect(const ParseInfo& info)
{
    return AttachCollider(info, false);
}

CommandResult Execute_addColliderSphere(const ParseInfo& info)
{
    return AttachCollider(info, true);
}

// Takes an optional group and then a cell, not a position: `gate walls 4 7` puts a collider named
// gate, in group walls, on column 4, row 7. Without the group word the name serves as the group.
CommandResult Execute_colliderTile(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const bool grouped = !NHelper::checkStringIsNumber(tokens[2]);
    const std::wstring group = grouped ? CVarParserMgr::EvaluateArgument(tokens[2]) : name;
    const size_t first = grouped ? 3 : 2;
    if (!NumbersFrom(tokens, first, 2))
        return CommandResult::error_invalid_input;
    // These two tests are what PlaceColliderTile expects of its caller. The walk area comes first,
    // so without one the name is not looked up.
    if (!CmdHandlers::RequireWalkArea() || !ColliderNameIsFree(name))
        return CommandResult::failure_error_handled;
    return CmdHandlers::PlaceColliderTile(name, group, CmdHandlers::TokenToInt(tokens[first]),
                                         CmdHandlers::TokenToInt(tokens[first + 1]));
}

// Makes no new object: the tile character or tilemap_cg that bears the name gets the collider
// component itself. The name is therefore required to exist, the reverse of the test in
// colliderTile.
CommandResult Execute_addColliderTile(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const std::wstring group = tokens.size() > 2 ? CVarParserMgr::EvaluateArgument(tokens[2]) : name;
    const CObjHelper::ObjSearchResult found =
        CObjHelper::getObjWithName_andOfType(name, {NType::tilemap_cg, NType::tilemap_char}, true);
    if (!found.is_valid_search || !found.foundEntity) {
        ZAV_LOG_ERROR(L"name: {} does not exist or is not a tilemap_cg", name);
        return CommandResult::failure_error_handled;
    }
    if (!CmdHandlers::RequireWalkArea())
        return CommandResult::failure_error_handled;
    NState_Abstract& state = found.foundEntity->GetAbstractState(NStateGetMethod::PUSH);
    // Copied by value before the collider component is added, so nothing that AddComponent does to
    // the component storage can reach it.
    const CoreMath::Vector2i offset = state.GetComponent<CTileConfiguration>()._offset_from_tile_center;
    // A new component: earlier settings such as prevent_entry go.
    CCollider& shape = state.AddComponent<CCollider>();
    shape.shape = ColliderType::rect_tile;
    shape.group_id = GroupId(group);
    shape.size = CPathfinderMgr::GetInstance().GetCellSize();
    shape.accept_collision_type = JudgeCollisionType::tile_overlap;
    // The offset is negated to undo the object's shift from the tile centre: a shift of (4, -8)
    // gives a rectangle offset of (-4, 8).
    shape.rect_offset = {-offset.x(), -offset.y()};
    return CommandResult::success;
}

// Counts the layer's walls, collects the names in use, then makes one collider per non-zero cell
// through PlaceColliderTile. The checks on layer, walk area and wall count all come before the
// first collider is made.
CommandResult Execute_addColliderTileLayer(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::wstring layer_name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult found =
        CObjHelper::getObjWithName_andOfType(layer_name, {NType::tilemap_layer}, true);
    // A dynamic_cast of null gives null, so a name that was not found and an object of another
    // class both reach the one error below.
    auto* layer = dynamic_cast<NTilelayer*>(found.foundEntity.get());
    if (!found.is_valid_search || !layer) {
        ZAV_LOG_ERROR(L"name: {} does not exist or is not a tilemap_layer", layer_name);
        return CommandResult::failure_error_handled;
    }
    if (!CmdHandlers::RequireWalkArea())
        return CommandResult::failure_error_handled;
    // The shared pointer is held to the end of the call because cells is a raw pointer obtained
    // from this buffer.
    const std::shared_ptr<CTilemapBuffer> buffer = layer->Buffer();
    const CTilemapBuffer::LayerInfo* cells = buffer ? buffer->GetLayerInfo(layer->_layer_name) : nullptr;
    // A layer without cell data counts as done, with nothing made. The width test also guards the
    // division by width in the loop below.
    if (!cells || buffer->GetMapWidth() <= 0)
        return CommandResult::success;

    size_t walls = 0;
    for (const int32_t gid : cells->gids)
        walls += gid != 0 ? 1 : 0;
    // Counted in full beforehand, so a layer over the limit gets no colliders rather than part of
    // them. Exactly 65536 walls still pass; 65537 do not.
    if (walls > kMaxLayerColliders) {
        ZAV_LOG_ERROR(L"layer: {} has {} walls, more than {} tile colliders; none made", layer_name, walls,
                      kMaxLayerColliders);
        return CommandResult::failure_error_handled;
    }

    // The names in use, gathered once.
    std::unordered_set<std::wstring> taken;
    // Used for its visit to the objects, not its result: the callback records the name and returns
    // false. Each candidate name then costs a set lookup instead of a search through the objects.
    CObjHelper::getObjsWithCondition([&taken](NObj& obj) {
        taken.insert(obj.getName());
        return false;
    });
    // The group word is used as written, for the group and the names alike.
    const std::wstring& group = tokens[2];
    const int32_t width = buffer->GetMapWidth();
    // Runs on from wall to wall instead of starting again at 0, so numbers already found taken are
    // not tried twice. If wall0 exists, the first collider of group wall becomes wall1 and the
    // second wall2.
    int32_t number = 0;
    for (size_t i = 0; i < cells->gids.size(); ++i) {
        if (cells->gids[i] == 0)
            continue;
        std::wstring name;
        while (true) {
            // Stops before ++number could overflow, which is undefined for a signed integer. The
            // largest value itself is not used in a name.
            if (number == std::numeric_limits<int32_t>::max()) {
                ZAV_LOG_ERROR(L"idx: {} has passed max limit, cannot add tile collider", number);
                return CommandResult::failure_error_handled;
            }
            name = group + std::to_wstring(number);
            if (taken.count(name) == 0)
                break;
            ++number;
        }
        // The cells lie row after row: with width 5, index 13 is column 13 % 5 = 3 and row 13 / 5
        // = 2.
        const auto column = static_cast<int32_t>(i % static_cast<size_t>(width));
        const auto row = static_cast<int32_t>(i / static_cast<size_t>(width));
        if (const CommandResult made = CmdHandlers::PlaceColliderTile(name, group, column, row);
            made != CommandResult::success)
            return made;
        // Enters the name just given, so the next wall's search steps past it.
        taken.insert(name);
    }
    return CommandResult::success;
}

// Treats the two sorts of collider differently: children that carry a collider are removed, while
// a collider on the target itself is only switched off. A target with neither still counts as
// success.
CommandResult Execute_clearChildColliders(const ParseInfo& info)
{
    const std::wstring name = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    const std::shared_ptr<NObj> target = CObjHelper::getObjWithName(name);
    if (!target) {
        ZAV_LOG_ERROR(L"target: {} does not exist", name);
        return CommandResult::failure_error_handled;
    }
    NState_Abstract& state = target->GetAbstractState(NStateGetMethod::PUSH);
    if (CNode* children = state.TryGetComponent<CNode>())
        children->remove_children_if([](const std::shared_ptr<NObj>& child) {
            return child->GetAbstractState(NStateGetMethod::GET).HasComponent<CCollider>();
        });
    // The component stays with its group and size and only its active flag changes. Running
    // addColliderTile on the object adds a new component in its place.
    if (CCollider* own = state.TryGetComponent<CCollider>())
        own->active = false;
    return CommandResult::success;
}

}  // namespace NCommands

}  // namespace zav
