// Collision detection and events: which colliders touch, the contact states they settle into, and
// the commands of the checks that fire. Candidates come from an index (a sweep along x for
// rectangles and spheres, a cell hash for tile colliders), never from comparing every pair; the
// contacts are those a pairwise scan would find, in its order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <fmt/args.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/00.Core/LineTrackHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Collider/Collider.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

using CoreMath::Vector3f;

// A template so that it can take the detection's entry type, which is private to the manager and
// defined further down. The limit counts as touching: centres 5 apart with radii 2 and 3 meet. A
// NaN anywhere makes the comparison false, so such a pair is no contact.
template <typename Entry>
bool SpheresTouch(const Entry& a, const Entry& b)
{
    const float dx = a.position.x() - b.position.x();
    const float dy = a.position.y() - b.position.y();
    const float dz = a.position.z() - b.position.z();
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= a.radius + b.radius;
}

uint64_t CellKey(int32_t x, int32_t y)
{
    // Both halves go through uint32_t so that a negative y is not sign-extended over x. Cell (1,
    // -1) gives 0x00000001FFFFFFFF; widened directly, the y would fill the upper half with ones
    // and the key would equal that of (-1, -1).
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32U) | static_cast<uint32_t>(y);
}

// A width or precision above this makes a command that cannot be formatted: every event would
// otherwise allocate that much text.
constexpr long kMaxFormatWidth = 1000;

// True when a replacement field's width or precision is above the limit.
bool HasOversizedField(const std::wstring& format)
{
    // Looks at digits only inside replacement fields, so a large number in the plain text of a
    // command is harmless. The argument index counts as a number too: "{1001}" is refused just
    // like "{:1001}".
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != L'{') {
            ++i;
            continue;
        }
        // A doubled brace is fmt's escape for a literal one and opens no field, so both characters
        // are skipped.
        if (i + 1 < format.size() && format[i + 1] == L'{') {
            i += 2;
            continue;
        }
        // Fields can nest, as in "{0:{1}}", so the scan ends at the brace that brings the depth
        // back to zero, not at the first closing one.
        int depth = 0;
        long number = 0;
        for (; i < format.size(); ++i) {
            const wchar_t c = format[i];
            if (c >= L'0' && c <= L'9') {
                // Clamped one above the limit, so a digit run of any length cannot overflow. For
                // "5000" the value goes 5, 50, 500, then 1001 instead of 5000, which is enough to
                // refuse it.
                number = std::min(number * 10 + (c - L'0'), kMaxFormatWidth + 1);
                if (number > kMaxFormatWidth)
                    return true;
                continue;
            }
            // Any other character ends the run, so width and precision are measured apart:
            // "{:600.600f}" passes.
            number = 0;
            if (c == L'{')
                ++depth;
            else if (c == L'}' && --depth == 0)
                break;
        }
        // Steps over the closing brace. After a field that is never closed, i is already at the
        // end and the outer loop simply stops; fmt rejects that text later.
        ++i;
    }
    return false;
}

// Placeholders count in this order: {0} and {1} are the quoted names, {2} to {4} the first
// position, {5} to {7} the second, {8} to {10} the overlap. On any failure the command comes back
// unformatted, placeholders included, and the caller still queues it.
std::wstring FormatCommand(const std::wstring& command, const std::wstring& lhs_name, const std::wstring& rhs_name,
                           const Vector3f& p, const Vector3f& q, const Vector3f& o)
{
    if (HasOversizedField(command)) {
        ZAV_LOG_ERROR(L"could not format: '{}'", command);
        return command;
    }
    // The format text comes from a script and is known only at run time, so a bad placeholder
    // shows up as an exception here. It must not leave this function, or one bad command would
    // break off the whole pass over the checks.
    try {
        fmt::dynamic_format_arg_store<fmt::wformat_context> args;
        args.push_back(NHelper::AddQuotes(lhs_name));
        args.push_back(NHelper::AddQuotes(rhs_name));
        for (const float value : {p.x(), p.y(), p.z(), q.x(), q.y(), q.z(), o.x(), o.y(), o.z()})
            args.push_back(value);
        return fmt::vformat(fmt::wstring_view(command), args);
    } catch (const std::exception&) {
        ZAV_LOG_ERROR(L"could not format: '{}'", command);
        return command;
    }
}

// The expanded text must equal "true" exactly; "True" or "1" does not pass. Without a variable
// parser, a condition that is not empty fails.
bool TriggerConditionPasses(const std::wstring& condition)
{
    if (condition.empty())
        return true;
    return CVarParserMgr::Exists() && CVarParserMgr::GetInstance().ExpandVariableLine(condition) == L"true";
}

}  // namespace

// The detection's working lists. An entry's texts point into its object, which the caller's list
// keeps alive for the call.
struct CColliderMgr::DetectScratch {
    struct Entry {
        // Its name is read only for a contact.
        NObj* obj = nullptr;
        // Points into the location component, or at a static empty string for an object without
        // one, so it is not null once the entry is stored.
        const std::wstring* screenspace_name = nullptr;
        int32_t group_id = 0;
        ColliderType shape = ColliderType::rect;
        // Its meaning depends on the shape: the centre for a sphere, the cell coordinates for a
        // tile collider, and the world sort point for the others.
        Vector3f position;
        CoreMath::Rect<int32_t> rect;
        float radius = 0.0f;
        // Small numbers standing for the group and the screen space: equal exactly when those are.
        uint32_t bucket = 0;
        uint32_t space = 0;
    };

    // Two indices into the entries with i < j. Keeping indices lets the pairs be sorted back into
    // list order before any name is copied.
    struct Candidate {
        size_t i = 0;
        size_t j = 0;
        // Filled for rectangles only; spheres and tile colliders leave it at zero.
        Vector3f overlap;
    };

    // One entry of a sweep: closed intervals on x (the sweep axis) and y.
    template <typename T>
    struct SweepItem {
        T lo{};
        T hi{};
        T top{};
        T bottom{};
        uint32_t bucket = 0;
        uint32_t space = 0;
        // The position in the entries, not in the list of sweep items; the judge needs the former.
        uint32_t index = 0;
    };

    // What an open list keeps of an item, packed for the scans.
    template <typename T>
    struct OpenItem {
        // The start and the bucket are left out: an open item started at or before the current
        // one, and its bucket is the index of the list that holds it.
        T hi{};
        T top{};
        T bottom{};
        uint32_t space = 0;
        uint32_t index = 0;
    };

    // Where a sweep stands: the items in the order it meets them (by x's start), and per group the
    // items passed whose x interval may still be open, with the groups that hold any.
    template <typename T>
    struct SweepState {
        std::vector<std::pair<T, uint32_t>> order;
        std::vector<std::vector<OpenItem<T>>> open;
        // Holds a bucket exactly while its open list has items, and holds it once. Adding the
        // first item and shedding the last one must both keep this in step.
        std::vector<uint32_t> filled;
    };

    std::vector<Entry> entries;
    std::vector<Candidate> found;
    std::vector<SweepItem<int64_t>> rects;
    std::vector<SweepItem<float>> spheres;
    SweepState<int64_t> rect_sweep;
    SweepState<float> sphere_sweep;
    // Spheres whose interval cannot be ordered (a NaN end) are compared with every other sphere.
    std::vector<size_t> unordered_spheres;
    // Indices in ascending order, as are those of the unordered spheres; the binary search over
    // the latter relies on it.
    std::vector<size_t> all_spheres;
    // (cell key, entry) of the tile colliders.
    std::vector<std::pair<uint64_t, size_t>> cells;
    std::unordered_map<int32_t, uint32_t> buckets;
    // The keys are views into the objects' own texts, so the map must be emptied before the
    // objects may go.
    std::unordered_map<std::wstring_view, uint32_t> spaces;

    // Calls judge(i, j), i < j, for every pair of entries of different groups in one screen space
    // whose intervals meet on both axes, ends included. An item meets only the other groups' open
    // lists, so colliders of one group lying side by side (a tile layer) cost no comparisons; a list
    // sheds its closed items while it is read.
    template <typename T, typename Judge>
    static void Sweep(const std::vector<SweepItem<T>>& items, size_t bucket_count, SweepState<T>& sweep,
                      const Judge& judge)
    {
        // Example: A of group 0 spans x 0 to 10, B and C of group 1 span 5 to 8 and 12 to 15. A
        // finds nothing open. B finds A open, since 10 is not below 5, and the pair is judged if y
        // meets too. C finds A closed, since 10 is below 12, so A is dropped and group 0 leaves
        // the filled list.
        sweep.order.clear();
        for (size_t k = 0; k < items.size(); ++k)
            sweep.order.emplace_back(items[k].lo, static_cast<uint32_t>(k));
        // Items starting at one x may come in any order: whichever comes second finds the first open.
        std::sort(sweep.order.begin(), sweep.order.end(),
                  [](const std::pair<T, uint32_t>& a, const std::pair<T, uint32_t>& b) { return a.first < b.first; });
        // Only ever grown, so the inner lists keep their memory. Bucket numbers are dealt out anew
        // in each detection, which is why every list is cleared below, including those past the
        // current count.
        if (sweep.open.size() < bucket_count)
            sweep.open.resize(bucket_count);
        for (std::vector<OpenItem<T>>& list : sweep.open)
            list.clear();
        sweep.filled.clear();
        for (const auto& [lo, at] : sweep.order) {
            const SweepItem<T>& item = items[at];
            // No step in the loop head: when a bucket is removed, the last one takes its place and
            // position k has to be looked at again.
            for (size_t k = 0; k < sweep.filled.size();) {
                const uint32_t bucket = sweep.filled[k];
                if (bucket == item.bucket) {
                    ++k;
                    continue;
                }
                std::vector<OpenItem<T>>& list = sweep.open[bucket];
                // Compacts the list in place while reading it. The write position never passes the
                // read position, so no unread item is overwritten.
                size_t kept = 0;
                for (size_t m = 0; m < list.size(); ++m) {
                    const OpenItem<T> other = list[m];
                    // The sweep only moves right: an interval closed here stays closed.
                    if (other.hi < lo)
                        continue;
                    list[kept++] = other;
                    // Written as "not apart" so that a NaN end still reaches the exact test.
                    if (other.space == item.space && !(other.bottom < item.top) && !(item.bottom < other.top))
                        judge(std::min(other.index, item.index), std::max(other.index, item.index));
                }
                list.resize(kept);
                if (kept == 0) {
                    // Order in the filled list does not matter, since the contacts are sorted
                    // afterwards; swapping with the last one avoids shifting the rest.
                    sweep.filled[k] = sweep.filled.back();
                    sweep.filled.pop_back();
                    continue;
                }
                ++k;
            }
            std::vector<OpenItem<T>>& own = sweep.open[item.bucket];
            // Asked before the item is added: an empty list means the bucket is not in the filled
            // list yet. Asked afterwards, the bucket would never be entered and its items would
            // meet nobody.
            if (own.empty())
                sweep.filled.push_back(item.bucket);
            own.push_back({item.hi, item.top, item.bottom, item.space, item.index});
        }
    }
};

CColliderMgr::CColliderMgr() : _detect_scratch(std::make_unique<DetectScratch>()) {}

// Defined here because the unique_ptr needs the complete scratch type to delete it, and the header
// only declares that type.
CColliderMgr::~CColliderMgr() = default;

// Can run more than once in a frame with different results listed. Each call detects again and
// appends to the contact list, while the flags in each state keep a pair from being settled twice
// or running its commands in a second call. Settling must come before the checks, which read the
// result it writes. The early returns leave the states untouched.
void CColliderMgr::Update(const std::unordered_set<CollisionResult>& results)
{
    if (!LineTrackHelper::IsGameplayMode() || !CoreHelper::SysVars_Exists())
        return;
    SysVars& vars = CoreHelper::SysVars();
    if (!vars.run_physics.getCurVal() || _collision_checks.getCurVal().empty())
        return;
    vars.collision_filter_from_obj.trim();
    DetectCollisions_ThisFrame(_collider_objs_cur_frame, _collided_pairs_cur_frame);
    CollisionStates& states = _collision_states.getCurValMod();
    SettleCollisionStates(_collided_pairs_cur_frame, states);
    // Commands may register checks when they run, so the list is copied for this pass.
    const std::vector<CollisionCheck> checks = _collision_checks.getCurVal();
    RunCollisionChecks(results, states, checks);

    const std::wstring screenspace_name = SysVars::GetCurrentScreenspaceName();
    // The screen space is tested here as well, so that face checks registered elsewhere do not
    // cause the tile objects to be gathered.
    const auto faces_here = [&screenspace_name](const CollisionCheck& check) {
        return check.type == CollisionType::face_collision && check.screenspace_name == screenspace_name;
    };
    // The tile objects are gathered only for a step that has a face check to run.
    if (std::none_of(checks.begin(), checks.end(), faces_here))
        return;
    // Plain pointers are enough: the frame's collider list owns the objects, and the commands of
    // the checks are queued, not run, during this pass.
    std::vector<NObj*> face_objects;
    for (const std::shared_ptr<NObj>& obj : _collider_objs_cur_frame) {
        NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::GET);
        const CLocation* location = state.TryGetComponent<CLocation>();
        if (state.HasComponent<CTileConfiguration>() && location && location->IsInCurrentScreenspace())
            face_objects.push_back(obj.get());
    }
    for (const CollisionCheck& check : checks) {
        if (faces_here(check))
            RunFaceCollisionCheck(check, face_objects);
    }
}

// Objects are told apart by their control block, not their address. The stored weak pointer keeps
// that block alive, so a new object at the address of a dead one still gets its own report. Above
// 64 entries the dead ones are dropped; living ones stay, as they would be reported again
// otherwise, so the set can remain larger than 64.
bool CColliderMgr::FirstReportFor(const std::shared_ptr<NObj>& obj)
{
    if (_reported_bad_colliders.size() > 64)
        std::erase_if(_reported_bad_colliders, [](const std::weak_ptr<NObj>& entry) { return entry.expired(); });
    return _reported_bad_colliders.insert(obj).second;
}

// Works in stages: turn the usable objects into entries, sort the entries into an index per shape,
// let the index propose pairs to the judge, then put the accepted pairs back into list order and
// copy them out. The index may propose too many pairs but must not miss one, since the judge can
// only reject.
void CColliderMgr::DetectCollisions_ThisFrame(const std::vector<std::shared_ptr<NObj>>& objects,
                                              std::vector<CollidedPair>& contacts)
{
    using Entry = DetectScratch::Entry;
    // The lists belong to the manager and are shared by all calls, so a detection must not be
    // started from inside another one.
    DetectScratch& scratch = *_detect_scratch;
    std::vector<Entry>& entries = scratch.entries;
    entries.clear();
    scratch.buckets.clear();
    scratch.spaces.clear();
    // Static so that the entries of objects without a location have something lasting to point at.
    static const std::wstring no_screenspace;
    const std::wstring* last_space = nullptr;
    uint32_t last_space_id = 0;
    int32_t last_group = 0;
    uint32_t last_bucket = 0;
    // A separate flag, because any int32_t can be a group id and no value is free to mean "none
    // yet".
    bool have_last_group = false;
    for (const std::shared_ptr<NObj>& obj : objects) {
        if (!obj)
            continue;
        NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::GET);
        const CCollider* collider = state.TryGetComponent<CCollider>();
        if (!collider) {
            if (FirstReportFor(obj))
                CHECK_FAILED("collider_obj_state.HasComponent<CCollider>()", obj->getName());
            continue;
        }
        // Comes after the test for a collider, so an object that lacks one is reported even when
        // it is not running.
        if (obj->GetRunState() != NRunState::running || !collider->active)
            continue;
        Entry info;
        info.obj = obj.get();
        info.group_id = collider->group_id;
        const CLocation* location = state.TryGetComponent<CLocation>();
        info.screenspace_name = location ? &location->GetScreenspaceName() : &no_screenspace;
        info.shape = collider->shape;
        CTransform* transform = state.TryGetComponent<CTransform>();
        if (info.shape == ColliderType::sphere) {
            const CCollider::SphereWorld sphere = collider->getCollisionRadiusWorld();
            info.position = sphere.center;
            info.radius = sphere.radius;
        } else if (info.shape == ColliderType::rect) {
            // Read after the rectangle, which measures the transform afresh. Without an offset the
            // rectangle's centre is that very sort point, so it is not computed a second time.
            const CCollider::RectWorld world = collider->getCollisionRectWorld();
            info.rect = world.rect;
            // Either way the contact carries the sort point, not the centre of a shifted
            // rectangle. With an offset but no transform, the position keeps its initial value.
            if (collider->rect_offset == CoreMath::Vector2i())
                info.position = world.center;
            else if (transform)
                info.position = transform->getWorldSortPoint();
        } else if (info.shape == ColliderType::rect_tile) {
            if (collider->accept_collision_type != JudgeCollisionType::tile_overlap) {
                if (FirstReportFor(obj))
                    CHECK_FAILED("info.accept_collision_type == JudgeCollisionType::tile_overlap", obj->getName());
                continue;
            }
            const CTileConfiguration* tile = state.TryGetComponent<CTileConfiguration>();
            if (!tile) {
                if (FirstReportFor(obj))
                    CHECK_FAILED("collider.GetContainer().HasComponent<CTileConfiguration>()", obj->getName());
                continue;
            }
            const CoreMath::Vector2i cell = tile->GetCurrentTile();
            // The cell travels as floats and is turned back into integers for the cell key. Whole
            // numbers survive this exactly up to 16,777,216 in either direction.
            info.position = {static_cast<float>(cell.x()), static_cast<float>(cell.y()), 0.0f};
        } else if (transform) {
            info.position = transform->getWorldSortPoint();
        }
        // Neighbours in the list mostly share a screen space, so the last one is asked first.
        if (!last_space || *last_space != *info.screenspace_name) {
            // The size is read before the insertion, so new names are numbered 0, 1, 2 and a known
            // one keeps its number: "a", "b", "a" gives 0, 1, 0. Comparing two numbers then
            // replaces comparing two texts for each pair.
            const auto [at, added] = scratch.spaces.try_emplace(std::wstring_view(*info.screenspace_name),
                                                                static_cast<uint32_t>(scratch.spaces.size()));
            last_space = info.screenspace_name;
            last_space_id = at->second;
        }
        info.space = last_space_id;
        if (!have_last_group || last_group != info.group_id) {
            // Numbered the same way. The bucket indexes the sweep's open lists directly, so the
            // numbers must run from 0 without gaps, which raw group ids need not do.
            const auto [at, added] =
                scratch.buckets.try_emplace(info.group_id, static_cast<uint32_t>(scratch.buckets.size()));
            have_last_group = true;
            last_group = info.group_id;
            last_bucket = at->second;
        }
        info.bucket = last_bucket;
        entries.push_back(info);
    }

    std::vector<DetectScratch::Candidate>& found = scratch.found;
    found.clear();
    // The one place that decides on a contact. Group, shape and screen space are tested again
    // because the cell runs and the unordered spheres propose pairs without looking at all of
    // them.
    const auto judge = [&](size_t i, size_t j) {
        const Entry& a = entries[i];
        const Entry& b = entries[j];
        if (a.shape != b.shape || a.group_id == b.group_id || a.space != b.space)
            return;
        if (a.shape == ColliderType::rect) {
            // Whether rectangles that merely share an edge count is decided by the intersection;
            // the sweep includes the ends so that such pairs get this far.
            if (const auto overlap = a.rect.intersection(b.rect))
                found.push_back({i, j, {static_cast<float>(overlap->x()), static_cast<float>(overlap->y()), 0.0f}});
        } else if (a.shape == ColliderType::sphere) {
            if (SpheresTouch(a, b))
                found.push_back({i, j, {}});
        } else if (a.shape == ColliderType::rect_tile) {
            if (a.position == b.position)
                found.push_back({i, j, {}});
        }
    };

    scratch.rects.clear();
    scratch.spheres.clear();
    scratch.unordered_spheres.clear();
    scratch.all_spheres.clear();
    scratch.cells.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.shape == ColliderType::rect) {
            // Computed in 64 bits because the far edge may not fit into 32: x 2147483000 with
            // width 1000 ends at 2147484000, above the int32_t maximum of 2147483647. The minimum
            // and maximum below keep the interval ordered for a negative width or height.
            const int64_t left = e.rect.x;
            const int64_t right = left + e.rect.w;
            const int64_t top = e.rect.y;
            const int64_t bottom = top + e.rect.h;
            scratch.rects.push_back({std::min(left, right), std::max(left, right), std::min(top, bottom),
                                     std::max(top, bottom), e.bucket, e.space, static_cast<uint32_t>(i)});
        } else if (e.shape == ColliderType::sphere) {
            scratch.all_spheres.push_back(i);
            // Widened so that rounding of the distance loses no touching pair.
            const float reach = std::fabs(e.radius);
            // Grows with the coordinates, as float rounding does. For x 10 and radius 2 the margin
            // is 0.001 * (1 + 10 + 2) = 0.013, so the interval runs from 7.987 to 12.013. The
            // exact test still uses the unwidened values.
            const float margin_x = 1e-3f * (1.0f + std::fabs(e.position.x()) + reach);
            const float margin_y = 1e-3f * (1.0f + std::fabs(e.position.y()) + reach);
            // An infinite x also ends up as NaN here, because the margin is then infinite as well
            // and the two cancel. A NaN start would break the ordering that the sweep's sort
            // needs, hence the separate list.
            const float lo = e.position.x() - reach - margin_x;
            const float hi = e.position.x() + reach + margin_x;
            if (std::isnan(lo) || std::isnan(hi))
                scratch.unordered_spheres.push_back(i);
            else
                scratch.spheres.push_back({lo, hi, e.position.y() - reach - margin_y,
                                           e.position.y() + reach + margin_y, e.bucket, e.space,
                                           static_cast<uint32_t>(i)});
        } else if (e.shape == ColliderType::rect_tile) {
            scratch.cells.emplace_back(
                CellKey(static_cast<int32_t>(e.position.x()), static_cast<int32_t>(e.position.y())), i);
        }
    }
    // One sweep per shape, as different shapes do not touch. Both get the full bucket count,
    // because the bucket numbers are shared by all shapes.
    DetectScratch::Sweep(scratch.rects, scratch.buckets.size(), scratch.rect_sweep, judge);
    DetectScratch::Sweep(scratch.spheres, scratch.buckets.size(), scratch.sphere_sweep, judge);
    // With unordered spheres 2 and 5 among 0, 2 and 5: sphere 2 is judged against 0 and 5, then
    // sphere 5 against 0 only, since the pair with 2 is done.
    for (const size_t u : scratch.unordered_spheres) {
        for (const size_t other : scratch.all_spheres) {
            // A pair of two such spheres is judged once.
            const bool both =
                std::binary_search(scratch.unordered_spheres.begin(), scratch.unordered_spheres.end(), other);
            if (other != u && (!both || u < other))
                judge(std::min(u, other), std::max(u, other));
        }
    }
    // Sorted, the tile colliders of one cell stand together, in entry order.
    std::sort(scratch.cells.begin(), scratch.cells.end());
    // Each pass takes one run of equal keys and judges every pair inside it. Pairs sort by key,
    // then by entry index, so the first index handed on is the smaller one.
    for (size_t first = 0; first < scratch.cells.size();) {
        size_t end = first + 1;
        while (end < scratch.cells.size() && scratch.cells[end].first == scratch.cells[first].first)
            ++end;
        for (size_t a = first; a < end; ++a)
            for (size_t b = a + 1; b < end; ++b)
                judge(scratch.cells[a].second, scratch.cells[b].second);
        first = end;
    }

    // The sweeps find pairs by x and the three shapes one after another; this sort restores the
    // order of a scan over i, then j. No pair is proposed twice, so there are no ties to settle.
    std::sort(found.begin(), found.end(), [](const DetectScratch::Candidate& a, const DetectScratch::Candidate& b) {
        return std::tie(a.i, a.j) < std::tie(b.i, b.j);
    });
    contacts.reserve(contacts.size() + found.size());
    for (const DetectScratch::Candidate& c : found) {
        const Entry& a = entries[c.i];
        const Entry& b = entries[c.j];
        contacts.push_back(
            {a.obj->getName(), b.obj->getName(), a.group_id, b.group_id, a.position, b.position, c.overlap, *a.screenspace_name});
    }
    // The entries point into objects the caller may let go.
    entries.clear();
    scratch.spaces.clear();
}

// Two passes: the first settles the pairs that touch and marks them, the second treats every state
// left unmarked as apart. A pair that touches for two frames and then parts goes through start,
// continue, exit and no_collision, with each frame's result handed on as the previous one.
void CColliderMgr::SettleCollisionStates(const std::vector<CollidedPair>& contacts, CollisionStates& states)
{
    const auto touching = [](CollisionResult previous) {
        return previous == CollisionResult::collision_start || previous == CollisionResult::collision_continue;
    };
    for (const CollidedPair& contact : contacts) {
        // Gives a pair one state no matter which object came first in the list: "box" of group 3
        // against "ball" of group 1 is stored under "ball", then "box". Compared as unsigned, a
        // negative id counts as larger than any positive one.
        const bool lhs_low = static_cast<uint32_t>(contact.lhs_gid) < static_cast<uint32_t>(contact.rhs_gid);
        const std::wstring& low_name = lhs_low ? contact.lhs_name : contact.rhs_name;
        const std::wstring& high_name = lhs_low ? contact.rhs_name : contact.lhs_name;
        // Creates the state on the first contact. Its previous result is then none, which does not
        // count as touching, so the pair settles as a start.
        CollisionState& state = states[low_name][high_name];
        state.objects_and_check_screenspace = contact.screenspace_name;
        state.lhs_gid = lhs_low ? contact.lhs_gid : contact.rhs_gid;
        state.rhs_gid = lhs_low ? contact.rhs_gid : contact.lhs_gid;
        state.lhs_position = lhs_low ? contact.lhs_position : contact.rhs_position;
        state.rhs_position = lhs_low ? contact.rhs_position : contact.lhs_position;
        // Taken per component, so the value can mix several contacts: overlaps of (4, 1) and (2,
        // 3) give (4, 3).
        state.overlap = {std::max(state.overlap.x(), contact.overlap.x()), std::max(state.overlap.y(), contact.overlap.y()),
                         std::max(state.overlap.z(), contact.overlap.z())};
        // The first verdict of a frame stands. A pair already settled as apart keeps that result
        // if a contact turns up in a later call, though its positions and overlap are refreshed.
        if (!state.updated_this_frame) {
            state.result = touching(state.result_previous) ? CollisionResult::collision_continue
                                                           : CollisionResult::collision_start;
            state.updated_this_frame = true;
        }
    }
    for (auto& [low, inner] : states) {
        for (auto& [high, state] : inner) {
            if (state.updated_this_frame)
                continue;
            state.result =
                touching(state.result_previous) ? CollisionResult::collision_exit : CollisionResult::no_collision;
            state.updated_this_frame = true;
        }
    }
}

void CColliderMgr::RunCollisionChecks(const std::unordered_set<CollisionResult>& results, CollisionStates& states,
                                      const std::vector<CollisionCheck>& checks)
{
    const std::wstring screenspace_name = SysVars::GetCurrentScreenspaceName();
    // Spelled out because the two enumerations number their events differently: an exit is 1 as a
    // type but 2 as a result, and 2 as a type means continue. Casting one to the other would run
    // the wrong checks.
    const auto answers = [](CollisionResult result, CollisionType type) {
        return (result == CollisionResult::collision_start && type == CollisionType::collision_start) ||
               (result == CollisionResult::collision_continue && type == CollisionType::collision_continue) ||
               (result == CollisionResult::collision_exit && type == CollisionType::collision_exit);
    };
    for (auto& [low, inner] : states) {
        for (auto& [high, state] : inner) {
            if (state.command_run_this_frame || !results.contains(state.result) ||
                state.objects_and_check_screenspace != screenspace_name)
                continue;
            // All matching checks of the pair run in this pass; the flag set below is only tested
            // before the loop. If no check fires, the flag stays false and a later call of the
            // same frame may try the pair again.
            for (const CollisionCheck& check : checks) {
                const bool same = check.obj_lhs_group_id == state.lhs_gid && check.obj_rhs_group_id == state.rhs_gid;
                const bool swapped = check.obj_lhs_group_id == state.rhs_gid && check.obj_rhs_group_id == state.lhs_gid;
                // The condition stands last because expanding it is the costly part and is needed
                // only when everything else fits.
                if ((!same && !swapped) || !answers(state.result, check.type) ||
                    check.screenspace_name != state.objects_and_check_screenspace ||
                    !TriggerConditionPasses(check.trigger_condition))
                    continue;
                // The command names the objects in the order of the check, not of the state. For a
                // check of groups 3 and 1 and a state of "ball" (1) and "box" (3) this is false,
                // so {0} is "box" and {1} is "ball", and the positions are swapped along with
                // them.
                const bool low_first = check.obj_lhs_group_id == state.lhs_gid;
                ExecuteCollisionCommand(check.source_parser_unique_id, static_cast<uint8_t>(state.result),
                                        check.command, low_first ? low : high, low_first ? high : low,
                                        low_first ? state.lhs_position : state.rhs_position,
                                        low_first ? state.rhs_position : state.lhs_position, state.overlap);
                state.command_run_this_frame = true;
            }
        }
    }
}

void CColliderMgr::RunFaceCollisionCheck(const CollisionCheck& check, const std::vector<NObj*>& face_objects)
{
    struct Face {
        NObj* obj = nullptr;
        CoreMath::Vector2i cell;
        int32_t facing = 0;
    };
    std::vector<Face> lhs;
    std::vector<Face> rhs;
    // Maps a cell to indices into rhs rather than pointers, since rhs is still growing. The
    // indices also record the order in which the objects were gathered.
    std::unordered_map<uint64_t, std::vector<size_t>> rhs_cells;
    for (NObj* obj : face_objects) {
        NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::GET);
        const CCollider* collider = state.TryGetComponent<CCollider>();
        const CTileConfiguration* tile = state.TryGetComponent<CTileConfiguration>();
        if (!collider || !tile)
            continue;
        const Face face{obj, tile->GetCurrentTile(), tile->_direction};
        if (collider->group_id == check.obj_lhs_group_id)
            lhs.push_back(face);
        if (collider->group_id == check.obj_rhs_group_id) {
            rhs_cells[CellKey(face.cell.x(), face.cell.y())].push_back(rhs.size());
            rhs.push_back(face);
        }
    }
    if (lhs.empty() || rhs.empty())
        return;
    const auto wants = [&](int32_t direction) { return check.restrict_to_directions.contains(direction); };
    std::vector<size_t> near;
    for (const Face& a : lhs) {
        near.clear();
        const int32_t ax = a.cell.x();
        const int32_t ay = a.cell.y();
        // Only the four cells sharing an edge are looked up; objects in the same cell or on a
        // diagonal cannot fulfil any of the conditions below.
        for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
            const auto found = rhs_cells.find(CellKey(ax + dx, ay + dy));
            if (found != rhs_cells.end())
                near.insert(near.end(), found->second.begin(), found->second.end());
        }
        // Puts the neighbours back into gathering order, so commands are queued in that order and
        // not by the side on which the neighbour was found.
        std::sort(near.begin(), near.end());
        for (const size_t index : near) {
            const Face& b = rhs[index];
            const int32_t bx = b.cell.x();
            const int32_t by = b.cell.y();
            const int32_t d = b.facing;
            // The second object must stand on a wanted side and look at the first. With the first
            // at (5, 3) and the second at (4, 3) facing 2 (right), the second is on the left, so
            // the check holds if side 1 is wanted. As y grows downward, a second object below has
            // the larger y and must face 3 (up).
            const bool holds = (wants(1) && d == 2 && ax == bx + 1 && ay == by) ||
                               (wants(2) && d == 1 && ax == bx - 1 && ay == by) ||
                               (wants(4) && d == 3 && ax == bx && ay == by - 1) ||
                               (wants(3) && d == 4 && ax == bx && ay == by + 1);
            if (!holds || !TriggerConditionPasses(check.trigger_condition))
                continue;
            // The positions handed over are cell coordinates, not world points, and the overlap is
            // zero.
            ExecuteCollisionCommand(check.source_parser_unique_id, static_cast<uint8_t>(CollisionType::face_collision),
                                    check.command, a.obj->getName(), b.obj->getName(),
                                    {static_cast<float>(ax), static_cast<float>(ay), 0.0f},
                                    {static_cast<float>(bx), static_cast<float>(by), 0.0f}, {});
        }
    }
}

void CColliderMgr::ExecuteCollisionCommand(int32_t source_parser_unique_id, uint8_t type, const std::wstring& command,
                                           const std::wstring& lhs_name, const std::wstring& rhs_name,
                                           const Vector3f& lhs_position, const Vector3f& rhs_position,
                                           const Vector3f& overlap)
{
    if (!LineTrackHelper::IsGameplayMode() || command.empty())
        return;
    // Formatted at once, so the command carries the names and positions of the moment of contact
    // even if the objects have moved or gone by the time it runs.
    ParseHandler::ParseInfo info = ParseHandler::ParseInfo::CreateFromLine(
        FormatCommand(command, lhs_name, rhs_name, lhs_position, rhs_position, overlap), ParseType::non_script);
    // The only use of the type number is in this text, which also becomes the id of the queued
    // event.
    info.source = fmt::format(L"collision. '{}' '{}'. type: '{}'", lhs_name, rhs_name, static_cast<int>(type));
    ExecuteCollisionCommand_Actual(source_parser_unique_id, std::move(info));
}

void CColliderMgr::ExecuteCollisionCommand_Actual(int32_t source_parser_unique_id, ParseHandler::ParseInfo&& info)
{
    if (!CoreMgr::Exists())
        return;
    // Copied out first: the info is moved into the lambda within the same call, and the order in
    // which arguments are evaluated is not fixed.
    std::wstring id = info.source;
    CoreMgr::GetInstance().PushEventFunction(
        EventFunction::Collision(std::move(id),
                                 [info = std::move(info), source_parser_unique_id] {
                                     // Asked again when the event runs, since the parser may be
                                     // gone by then. The lambda owns its data and does not refer
                                     // to the manager, so it does not depend on this object still
                                     // existing.
                                     if (CParserMgr::Exists())
                                         ParseHandler::RunAsTemporary(info, source_parser_unique_id, false);
                                 }),
        EventFunctionPushMode::delete_original);
}

}  // namespace zav
