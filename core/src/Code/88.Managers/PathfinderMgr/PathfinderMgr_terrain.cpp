// A model as the walk area: its vertex positions, and objects with a terrain component kept on it.
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"

#include <cmath>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool CPathfinderMgr::setWalkArea_Model(const std::wstring& name)
{
    const CObjHelper::ObjSearchResult found = CObjHelper::getObjWithName_andOfType(name, {NType::model}, true);
    if (!found.is_valid_search || !found.foundEntity) {
        ZAV_LOG_ERROR(L"could not find obj: {} that can be a walkable area (model)", name);
        return false;
    }
    ZAV_LOG_ERROR(L"could not fetch vertex data");
    return false;
}

namespace {

// The first key not below the value, else the last; end() only for an empty map.
template <typename Map>
auto AtOrAbove(const Map& map, float value)
{
    auto found = map.lower_bound(value);
    if (found == map.end() && !map.empty())
        --found;
    return found;
}

}  // namespace

void CPathfinderMgr::update_transform(NObj& obj, float height_offset)
{
    if (!HasWalkAreaObj() || _walk_area_ref->getNType() != NType::model)
        return;
    NState_Abstract& state = obj.GetAbstractState(NStateGetMethod::GET);
    CTransform* transform = state.TryGetComponent<CTransform>();
    CTransform* model_transform =
        _walk_area_ref->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTransform>();
    if (!transform || !model_transform) {
        CHECK(transform && model_transform);
        return;
    }
    CoreMath::Vector3f point = transform->getWorldSortPoint();
    point.y() -= height_offset;
    const glm::mat4 world = model_transform->GetTransformWorld();
    const glm::vec4 local = glm::inverse(world) * glm::vec4(point.x(), point.y(), point.z(), 1.0f);
    const float lx = local.x / local.w;
    const float ly = local.y / local.w;
    const float lz = local.z / local.w;
    if (positions.empty()) {
        CHECK_FAILED("!positions.empty()");
        return;
    }

    // Up to two stored columns on each level: the first at or above the object and the one below.
    std::vector<CoreMath::Vector3f> closest_xz_positions;
    float min_y = std::numeric_limits<float>::max();
    auto iter_x = AtOrAbove(positions, lx);
    for (int i = 0; i < 2; ++i) {
        const auto& z_map = iter_x->second;
        if (z_map.empty()) {
            CHECK_FAILED("!iter_x->second.empty()");
            return;
        }
        auto iter_z = AtOrAbove(z_map, lz);
        for (int j = 0; j < 2; ++j) {
            closest_xz_positions.emplace_back(iter_x->first, 0.0f, iter_z->first);
            const std::set<float>& heights = iter_z->second;
            if (heights.empty()) {
                CHECK_FAILED("!iter_z->second.empty()");
                return;
            }
            auto y = heights.lower_bound(ly);
            if (y == heights.end())
                --y;
            min_y = std::min(min_y, *y);
            if (iter_z == z_map.begin())
                break;
            --iter_z;
        }
        if (iter_x == positions.begin())
            break;
        --iter_x;
    }
    if (closest_xz_positions.empty()) {
        CHECK_FAILED("!closest_xz_positions.empty()");
        return;
    }

    const glm::vec4 surface = world * glm::vec4(lx, min_y, lz, 1.0f);
    const float dy = surface.y / surface.w - point.y();
    const CoreMath::Vector3f scale = transform->GetScale();
    const CoreMath::Vector2f top_left = transform->getZavPositionTLXY();
    transform->SetXY(top_left.x(), top_left.y() + scale.y() / 100.0f * dy);

    const CoreMath::Vector3f* nearest = nullptr;
    float nearest_distance = std::numeric_limits<float>::max();
    for (const CoreMath::Vector3f& candidate : closest_xz_positions) {
        const float distance = std::hypot(candidate.x() - lx, candidate.z() - lz);
        if (distance < nearest_distance) {
            nearest_distance = distance;
            nearest = &candidate;
        }
    }
    // An offset, so the model's translation stays out of it.
    const glm::vec4 pull = world * glm::vec4(nearest->x() - lx, 0.0f, nearest->z() - lz, 0.0f);
    if (glm::length(glm::vec3(pull)) > 500.0f) {
        const double delta_ms = CTimeMgr::Exists() ? CTimeMgr::GetInstance().GetFrameDeltaMs() : 0.0;
        if (delta_ms <= 0.0)
            return;
        const CoreMath::Vector3f scale_now = transform->GetScale();
        const CoreMath::Vector3f at = transform->getZavPositionTLXYR();
        const auto x_step = static_cast<float>(static_cast<double>(pull.x * scale_now.x() / 100.0f) / delta_ms);
        const auto r_step = static_cast<float>(
            static_cast<double>(pull.z * scale_now.z() / 100.0f * CTransform::get_z_to_layer_multiplier()) / delta_ms);
        transform->SetXYR(at.x() + x_step, at.y(), at.z() + r_step);
    } else if (CTweenCtrl* tweens = state.TryGetComponent<CTweenCtrl>()) {
        tweens->ApplyToTypes({TweenType::MoveZ, TweenType::LocalMoveZ, TweenType::SpeedZ}, L"zav::CPathfinderMgr");
    }
}

}  // namespace zav
