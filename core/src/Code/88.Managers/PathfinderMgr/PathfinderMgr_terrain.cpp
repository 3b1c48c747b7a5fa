// A model as the walk area: its vertex positions, and objects with a terrain component kept on it.
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/Model/NModel.h"
#include "Code/81.Components/Buffers/ModelBuffer.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/GltfImporter.h"

namespace zav {

// Reads the model's file again for its vertices instead of using the loaded buffer, which supplies
// just the path. A wrong object or an unreadable file returns before the stored positions are
// replaced.
bool CPathfinderMgr::setWalkArea_Model(const std::wstring& name)
{
    const CObjHelper::ObjSearchResult found = CObjHelper::getObjWithName_andOfType(name, {NType::model}, true);
    auto* model = dynamic_cast<NModel*>(found.foundEntity.get());
    if (!found.is_valid_search || !model || !model->ModelBuffer()) {
        ZAV_LOG_ERROR(L"could not find obj: {} that can be a walkable area (model)", name);
        return false;
    }
    std::optional<TerrainPositions> fetched = fetch_position_data(model->ModelBuffer()->getFilepath());
    if (!fetched) {
        ZAV_LOG_ERROR(L"could not fetch vertex data");
        return false;
    }
    positions = std::move(*fetched);
    if (positions.empty()) {
        ZAV_LOG_ERROR(L"no vertex data");
        return false;
    }
    for (const auto& [x, z_map] : positions)
        for (const auto& [z, heights] : z_map)
            for (const float y : heights)
                ZAV_LOG(L"x:{}, z:{}, y:{}", x, z, y);
    // Set together with the reference, because Update follows the name: with the old name left in
    // place, the next Update would let go of this model.
    _walk_tilelayer_name.setCurVal(name);
    if (UpdateRef(name) == RefUpdate::object_with_name_not_found) {
        CHECK_FAILED("update_result != ReferenceObject::UpdateResult::object_with_name_not_found");
        return false;
    }
    return true;
}

// Walks the default scene, places each mesh's vertices by its node and files them under x, then z,
// then height. The sorted maps let update_transform find neighbouring columns by binary search. A
// file without a default scene gives none.
std::optional<CPathfinderMgr::TerrainPositions> CPathfinderMgr::fetch_position_data(const NFilepath& path)
{
    std::shared_ptr<NStream> stream;
    if (CStreamLoadMgr::Exists())
        stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(path, StreamLifetime::temporary,
                                                                       CStreamLoadMgr::GetPath::data_dir);
    if (!stream) {
        ZAV_LOG_ERROR(L"[NTerrain::Create] loadFromStream FAILED. filepath:{}", path.GetFilepathFromTop());
        return std::nullopt;
    }
    // The models' own reader.
    Gfx::GltfImporter importer;
    const std::string& bytes = stream->GetData();
    if (!importer.openData(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                           NHelper::ws2s(path.GetFilepathFromTop())))
        return std::nullopt;
    const int scene_id = importer.defaultScene();
    const std::optional<Gfx::GltfImporter::Scene> scene =
        scene_id >= 0 ? importer.scene(static_cast<unsigned>(scene_id)) : std::nullopt;
    if (!scene)
        return std::nullopt;

    // Parents come before their children, so each node's place within the model is known in turn.
    TerrainPositions found;
    // Indexed by the scene object's id, so a child can look up its parent's finished matrix.
    std::vector<glm::mat4> placed(scene->objectCount, glm::mat4(1.0f));
    for (const Gfx::GltfImporter::SceneObject& object : scene->objects) {
        const glm::mat4 parent = object.parent >= 0 ? placed[static_cast<size_t>(object.parent)] : glm::mat4(1.0f);
        // Scale acts on a vertex first, then rotation, then translation.
        const glm::mat4 own = object.hasTrs ? glm::translate(glm::mat4(1.0f), object.translation) *
                                                  glm::mat4_cast(object.rotation) *
                                                  glm::scale(glm::mat4(1.0f), object.scaling)
                                            : object.transformation;
        // The parent's matrix stands on the left, so the child's own placement acts first: with a
        // parent moved 10 along x and a child moved 5, a vertex at x 1 lands at 16.
        placed[object.object] = parent * own;
        for (const Gfx::GltfImporter::MeshAssignment& assignment : object.meshes) {
            const std::optional<Gfx::GltfImporter::ImportedMesh> mesh = importer.mesh(assignment.mesh);
            // A mesh that can't be read is skipped, and the others still count.
            if (!mesh)
                continue;
            for (const glm::vec3& position : mesh->data.positions) {
                const glm::vec4 at = placed[object.object] * glm::vec4(position, 1.0f);
                // Vertices above one another share a column: (1, 0, 2) and (1, 3, 2) become
                // found[1][2] = {0, 3}, and repeated vertices merge. A column exists only together
                // with a height, which the search in update_transform relies on.
                found[at.x][at.z].insert(at.y);
            }
        }
    }
    return found;
}

namespace {

// The first key not below the value, else the last; end() only for an empty map.
template <typename Map>
auto AtOrAbove(const Map& map, float value)
{
    // With keys 0, 10 and 20, the value 12 gives 20, 25 gives 20 and -5 gives 0.
    auto found = map.lower_bound(value);
    if (found == map.end() && !map.empty())
        --found;
    return found;
}

}  // namespace

// Works in two steps. The object's place is taken into the model's space, a height is chosen from
// up to four nearby vertex columns, and the object is moved vertically to it. Then, if the nearest
// column is still far away sideways, the object is drawn towards it. The heights are those of
// vertices and are not interpolated across faces.
void CPathfinderMgr::update_transform(NObj& obj, float height_offset)
{
    // HasWalkAreaObj runs Update first, so the reference tested next is the current one.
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
    // Taking the offset off before measuring makes the object come to rest that much away from the
    // surface instead of on it.
    point.y() -= height_offset;
    const glm::mat4 world = model_transform->GetTransformWorld();
    // Stored positions are in the model's own space, so the point is brought there by the inverse
    // matrix.
    const glm::vec4 local = glm::inverse(world) * glm::vec4(point.x(), point.y(), point.z(), 1.0f);
    const float lx = local.x / local.w;
    const float ly = local.y / local.w;
    const float lz = local.z / local.w;
    // AtOrAbove gives end() for an empty map, which must not be dereferenced below.
    if (positions.empty()) {
        CHECK_FAILED("!positions.empty()");
        return;
    }

    // Up to two stored columns on each level: the first at or above the object and the one below.
    std::vector<CoreMath::Vector3f> closest_xz_positions;
    float min_y = std::numeric_limits<float>::max();
    // With x keys 0, 10 and 20 and lx 12, the passes take 20 and then 10; with lx -5 only 0 is
    // taken. The same choice is made for z within each x.
    auto iter_x = AtOrAbove(positions, lx);
    for (int i = 0; i < 2; ++i) {
        const auto& z_map = iter_x->second;
        if (z_map.empty()) {
            CHECK_FAILED("!iter_x->second.empty()");
            return;
        }
        auto iter_z = AtOrAbove(z_map, lz);
        for (int j = 0; j < 2; ++j) {
            // The height is left at 0, since these entries serve only to compare distances in x
            // and z.
            closest_xz_positions.emplace_back(iter_x->first, 0.0f, iter_z->first);
            const std::set<float>& heights = iter_z->second;
            if (heights.empty()) {
                CHECK_FAILED("!iter_z->second.empty()");
                return;
            }
            // The first height at or above the object, else the highest: from {0, 3}, ly 1 gives 3
            // and ly 5 gives 3.
            auto y = heights.lower_bound(ly);
            if (y == heights.end())
                --y;
            // The lowest of the columns' heights wins: 3, 4 and 6 give 3.
            min_y = std::min(min_y, *y);
            // Stepping back from the first key would be undefined, so fewer columns are used at
            // the edge of the model.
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

    // The object's own x and z are kept with the chosen height, so dy compares two heights at the
    // place where it stands.
    const glm::vec4 surface = world * glm::vec4(lx, min_y, lz, 1.0f);
    const float dy = surface.y / surface.w - point.y();
    const CoreMath::Vector3f scale = transform->GetScale();
    const CoreMath::Vector2f top_left = transform->getZavPositionTLXY();
    // The scale acts as a percentage: with dy 20, a scale of 100 moves the object by 20 and a
    // scale of 50 by 10.
    transform->SetXY(top_left.x(), top_left.y() + scale.y() / 100.0f * dy);

    const CoreMath::Vector3f* nearest = nullptr;
    float nearest_distance = std::numeric_limits<float>::max();
    for (const CoreMath::Vector3f& candidate : closest_xz_positions) {
        const float distance = std::hypot(candidate.x() - lx, candidate.z() - lz);
        // On equal distances the earlier candidate stays, which is the one with the higher keys.
        if (distance < nearest_distance) {
            nearest_distance = distance;
            nearest = &candidate;
        }
    }
    // An offset, so the model's translation stays out of it.
    const glm::vec4 pull = world * glm::vec4(nearest->x() - lx, 0.0f, nearest->z() - lz, 0.0f);
    // Measured in world units, after the model's scale: an offset of 60 in a model scaled by 10
    // counts as 600 and passes the limit.
    if (glm::length(glm::vec3(pull)) > 500.0f) {
        const double delta_ms = CTimeMgr::Exists() ? CTimeMgr::GetInstance().GetFrameDeltaMs() : 0.0;
        // The steps below are divided by this time, so a frame without elapsed time, or a missing
        // time manager, ends here with only the height adjusted.
        if (delta_ms <= 0.0)
            return;
        const CoreMath::Vector3f scale_now = transform->GetScale();
        // Read after SetXY above, so the y passed on below already contains the height adjustment.
        const CoreMath::Vector3f at = transform->getZavPositionTLXYR();
        const auto x_step = static_cast<float>(static_cast<double>(pull.x * scale_now.x() / 100.0f) / delta_ms);
        // The transform's third coordinate is a layer, so the pull along z is converted by the
        // multiplier before it is added.
        const auto r_step = static_cast<float>(
            static_cast<double>(pull.z * scale_now.z() / 100.0f * CTransform::get_z_to_layer_multiplier()) / delta_ms);
        transform->SetXYR(at.x() + x_step, at.y(), at.z() + r_step);
    } else if (CTweenCtrl* tweens = state.TryGetComponent<CTweenCtrl>()) {
        // Reached when the nearest column is within 500 units; only tweens that move along z are
        // concerned.
        tweens->ApplyToTypes({TweenType::MoveZ, TweenType::LocalMoveZ, TweenType::SpeedZ}, L"zav::CPathfinderMgr");
    }
}

}  // namespace zav
