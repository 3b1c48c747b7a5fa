/*
 * Places an object: it keeps position, rotation, scale, bounds and origin, builds a local matrix
 * from them when one has changed, and combines that with the parents' matrices into a world
 * matrix. Between the first and last update of a frame the world matrix is composed anew on
 * request; the last update fixes it, and later requests return the stored one until it is unfixed
 * or a fresh one is asked for. Depth exists twice, as z in the position and as a layer beside it,
 * and the setters convert between the two. Saving uses the same units as the setters, so loading
 * goes back through them.
 */
#include "Code/81.Components/Transform.h"

#include <cmath>

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"
#include "Code/90.Utility/Matrix.h"

namespace zav {

namespace {

glm::vec3 ToGlm(const CoreMath::Vector3f& v) { return {v.x(), v.y(), v.z()}; }
CoreMath::Vector3f FromGlm(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// Single precision, the multiplication first, so every platform gets the same angles.
float ToRadians(float degrees) { return degrees * 3.1415927f / 180.0f; }

// Brings an angle into the range from 0 up to but not including 360: 450 becomes 90. fmod keeps
// the sign of its input, so -90 stays -90 and the addition makes it 270.
float WrapDegrees(float degrees)
{
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    // A tiny negative remainder plus 360 rounds to 360 itself.
    if (wrapped >= 360.0f)
        wrapped = 0.0f;
    return wrapped;
}

// Ry × Rx × Rz with the angles in degrees.
glm::mat4 RotationYXZ(const CoreMath::Vector3f& degrees)
{
    // The rightmost factor acts on a point first, so the z rotation is applied before x, and y
    // comes last. Changing the order changes every combined rotation.
    return CoreMath::Matrix4::rotationY(ToRadians(degrees.y())) * CoreMath::Matrix4::rotationX(ToRadians(degrees.x())) *
           CoreMath::Matrix4::rotationZ(ToRadians(degrees.z()));
}

// Differs when any component compares unequal, so a NaN always counts as a change.
bool Differs(const CoreMath::Vector3f& a, const CoreMath::Vector3f& b) { return !(a == b); }

// Multiplies component by component. With bounds and an origin given as fractions it yields a
// pivot: 200 by 100 with 0.5, 0.5 gives 100, 50.
CoreMath::Vector3f Times(const CoreMath::Vector3f& a, const CoreMath::Vector3f& b)
{
    return {a.x() * b.x(), a.y() * b.y(), a.z() * b.z()};
}

CoreMath::Vector3f Projected(const glm::mat4& m, const CoreMath::Vector3f& p)
{
    const glm::vec4 q = m * glm::vec4(ToGlm(p), 1.0f);
    return {q.x / q.w, q.y / q.w, q.z / q.w};
}

CoreMath::Vector3f ZToLayer(CoreMath::Vector3f p)
{
    p.z() *= CTransform::get_z_to_layer_multiplier();
    return p;
}

// The origin a parent relationship places by: 0 the corners, 1 the centres, else the origin as set.
CoreMath::Vector3f RelationshipOrigin(int32_t relationship, const CoreMath::Vector3f& origin)
{
    if (relationship == 0)
        return {0.0f, 0.0f, 0.0f};
    if (relationship == 1)
        return {0.5f, 0.5f, 0.5f};
    return origin;
}

// Clears the fixed world of every transform from `obj` up, past objects without one.
void UnfixWorldsAbove(NObj* obj)
{
    // The depth limit ends the walk even if the parent links form a loop.
    for (int depth = 0; obj && depth < 256; ++depth) {
        NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::GET);
        if (CTransform* transform = state.TryGetComponent<CTransform>())
            transform->InvalidateWorld();
        const CNode* node = state.TryGetComponent<CNode>();
        obj = node ? node->GetParent() : nullptr;
    }
}

// Reads a child vector; false, after the reader's check, when the child is missing.
bool ReadVector(const pugi::xml_node& parent, const wchar_t* child, CoreMath::Vector3f& out)
{
    const pugi::xml_node node = NHelperXML::childNamed(parent, child);
    // Cleared first because the caller reuses one vector for several reads, and values of the
    // previous child must not show through.
    out = CoreMath::Vector3f();
    out.LoadFromData(node);
    return !node.empty();
}

// The node is a pugixml handle, so passing it by value still appends to the same document.
void WriteVector(pugi::xml_node parent, const wchar_t* child, const CoreMath::Vector3f& value)
{
    value.SaveToData(NHelperXML::appendChild(parent, child));
}

}  // namespace

// ---- TransformRecord ----

void CTransform::TransformRecord::SetPosition(const CoreMath::Vector3f& value)
{
    if (!Differs(position, value))
        return;
    position = value;
    dirty = true;
}

void CTransform::TransformRecord::SetRotation(const CoreMath::Vector3f& degrees)
{
    // Unlike the other setters this one does not compare, so the matrix is rebuilt even for an
    // unchanged angle.
    rotation = {WrapDegrees(degrees.x()), WrapDegrees(degrees.y()), WrapDegrees(degrees.z())};
    dirty = true;
}

void CTransform::TransformRecord::SetScale(const CoreMath::Vector3f& value)
{
    if (!Differs(scale, value))
        return;
    scale = value;
    dirty = true;
}

void CTransform::TransformRecord::SetBounds(const CoreMath::Vector3f& value)
{
    // The flag lets a first call through even when the value equals the default, so that zero
    // bounds can also count as set.
    if (has_bounds && !Differs(bounds, value))
        return;
    bounds = value;
    has_bounds = true;
    dirty = true;
}

void CTransform::TransformRecord::SetOrigin(const CoreMath::Vector3f& value)
{
    if (!Differs(origin, value))
        return;
    origin = value;
    dirty = true;
}

CoreMath::Vector3f CTransform::TransformRecord::GetBounds() const
{
    return has_bounds ? bounds : CoreMath::Vector3f();
}

// Moves the pivot to zero, scales, rotates, then moves it to its place, so the pivot stays put
// under rotation and scale. With position 10, 20, bounds 200 by 100 and origin 0.5, 0.5 the local
// point 100, 50 lands on 110, 70 whatever the angle. Without bounds the pivot is zero and the
// object turns about its position.
const glm::mat4& CTransform::TransformRecord::GetLocalMatrix()
{
    if (!dirty)
        return local_matrix;
    const glm::vec3 pivot = ToGlm(Times(origin, GetBounds()));
    local_matrix = CoreMath::Matrix4::translation(ToGlm(position) + pivot) * RotationYXZ(rotation) *
                   CoreMath::Matrix4::scaling(ToGlm(scale)) * CoreMath::Matrix4::translation(-pivot);
    dirty = false;
    return local_matrix;
}

// ---- CTransform ----

CTransform::CTransform()
{
    // With no parser to ask, the create origin keeps its default. Loading also constructs through
    // here and then overwrites the value if the save has one.
    if (!CParserMgr::Exists() || CParserMgr::GetInstance().GetParsers().empty())
        return;
    if (Parser* parser = CParserMgr::GetInstance().CurParser())
        _create_origin = parser->obj_create_origin.getCurVal();
}

void CTransform::Update_First() { _world_fixed = false; }

// Composes once more, then fixes the result. A position changed after this does not show in
// GetTransformWorld until the next Update_First, an invalidation or a fresh request.
void CTransform::Update_Last()
{
    GetTransformWorld();
    _world_fixed = true;
}

const glm::mat4& CTransform::GetTransformWorld() { return ComposeWorld(false); }

const glm::mat4& CTransform::GetTransformWorldFresh() { return ComposeWorld(true); }

// The world matrix is the parent's world, then an offset, then the local matrix. Under
// relationship 1, with a create origin of 0, a parent of 200 by 100 and a child of 40 by 20, the
// offset is 100 - 20 and 50 - 10, so a child at position 0 sits centred at 100, 50. A fresh
// request drops the fixed state here and passes the same demand up the parents.
const glm::mat4& CTransform::ComposeWorld(bool fresh)
{
    if (fresh)
        _world_fixed = false;
    else if (_world_fixed)
        return _world_matrix;
    _world_matrix = _transform.GetLocalMatrix();
    if (!Is_InsideContainer())
        return _world_matrix;

    NObj* obj = _container->GetOwnerObj();
    CHECK(obj);
    if (!obj)
        return _world_matrix;
    const CNode* node = obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
    NObj* parent = node ? node->GetParent() : nullptr;
    if (!parent)
        return _world_matrix;
    CTransform* parentTransform = parent->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTransform>();
    // The recursion ends at a parent without a transform and the local matrix serves as world. A
    // fresh request must still reach the transforms further up, hence the separate walk.
    if (!parentTransform) {
        if (fresh)
            UnfixWorldsAbove(parent);
        return _world_matrix;
    }

    const CoreMath::Vector3f parentPivot =
        Times(parentTransform->GetBounds(),
              RelationshipOrigin(_parent_child_relationship, parentTransform->GetOrigin()));
    const CoreMath::Vector3f ownPivot =
        Times(GetBounds(), RelationshipOrigin(_parent_child_relationship, GetOrigin()));
    // Own create-origin position minus own position leaves the bounds times the create origin;
    // position itself is already in the local matrix and must not count twice.
    const glm::vec3 offset = ToGlm(GetCreateOriginPos()) - ToGlm(_transform.position) + ToGlm(parentPivot) -
                             ToGlm(ownPivot);
    const glm::mat4 local = _world_matrix;
    _world_matrix = parentTransform->ComposeWorld(fresh) * CoreMath::Matrix4::translation(offset) * local;
    return _world_matrix;
}

CoreMath::Vector2f CTransform::getZavPositionTLXY() const
{
    return {_transform.position.x(), _transform.position.y()};
}

CoreMath::Vector3f CTransform::getZavPositionTLXYR() const
{
    return {_transform.position.x(), _transform.position.y(), _r};
}

// The position plus the create origin's share of the bounds, before rotation and scale: position
// 10, 20 with bounds 200 by 100 and create origin 0.5, 1 gives 110, 120.
CoreMath::Vector3f CTransform::GetCreateOriginPos() const
{
    const CoreMath::Vector3f offset = Times(GetBounds(), _create_origin);
    const CoreMath::Vector3f& p = _transform.position;
    return {p.x() + offset.x(), p.y() + offset.y(), p.z() + offset.z()};
}

CoreMath::Vector3f CTransform::getZavPositionXYR_atCreateOrigin() const
{
    const CoreMath::Vector3f point = GetCreateOriginPos();
    return {point.x(), point.y(), _r};
}

// Undoes the factor SetScale applies: 1.5 under a multiplier of 50 is stored as 0.75 and read back
// as 1.5.
CoreMath::Vector3f CTransform::GetScale() const
{
    const float factor = 100.0f / _scale_multiplier;
    const CoreMath::Vector3f& s = _transform.scale;
    return {s.x() * factor, s.y() * factor, s.z() * factor};
}

CoreMath::Vector3f CTransform::getWorldSortPoint() { return WorldSortPointThrough(GetTransformWorld()); }

// The sort point is the centre of the bounds taken through the given matrix, independent of the
// origin.
CoreMath::Vector3f CTransform::WorldSortPointThrough(const glm::mat4& world) const
{
    const CoreMath::Vector3f b = GetBounds();
    return Projected(world, {0.5f * b.x(), 0.5f * b.y(), 0.5f * b.z()});
}

CoreMath::Vector3f CTransform::getWorldSortPoint_XYR() { return ZToLayer(getWorldSortPoint()); }

float CTransform::GetWorldR() { return getWorldSortPoint_XYR().z(); }

// Uses the local matrix alone, so the result is relative to the parent, with z turned into a
// layer.
CoreMath::Vector3f CTransform::GetLocalCenterXYR()
{
    const CoreMath::Vector3f b = GetBounds();
    return ZToLayer(Projected(_transform.GetLocalMatrix(), {0.5f * b.x(), 0.5f * b.y(), 0.5f * b.z()}));
}

void CTransform::SetPosition(float x, float y, float z)
{
    _transform.SetPosition({x, y, z});
    // The layer is derived from z here, so code that writes z without this method has to set the
    // layer itself.
    _r = z * get_z_to_layer_multiplier();
}

void CTransform::SetXY(float x, float y) { SetPosition(x, y, _transform.position.z()); }

void CTransform::SetXYR(float x, float y, float r) { SetPosition(x, y, r * get_layer_to_z_multiplier()); }

void CTransform::SetR(float r)
{
    // Stores the layer as given instead of converting it to z and back as SetXYR does, so rounding
    // cannot alter it.
    _r = r;
    _transform.SetPosition({_transform.position.x(), _transform.position.y(), r * get_layer_to_z_multiplier()});
}

// Centres the unscaled, unrotated box: centre 100, 100 with bounds 40 by 20 gives position 80, 90.
// As z stays the same, the layer needs no update.
void CTransform::SetCenterXY(float x, float y)
{
    const CoreMath::Vector3f b = GetBounds();
    _transform.SetPosition({x - 0.5f * b.x(), y - 0.5f * b.y(), _transform.position.z()});
}

// Inverse of GetCreateOriginPos. The result depends on the current bounds, so they must be set
// before the object is placed this way.
void CTransform::SetCreateOriginPos(const CoreMath::Vector3f& point)
{
    const CoreMath::Vector3f offset = Times(GetBounds(), _create_origin);
    SetPosition(point.x() - offset.x(), point.y() - offset.y(), point.z() - offset.z());
}

void CTransform::SetCreateOriginXY(float x, float y) { SetCreateOriginPos({x, y, _transform.position.z()}); }

void CTransform::SetCreateOriginXYR(float x, float y, float r)
{
    SetCreateOriginPos({x, y, r * get_layer_to_z_multiplier()});
}

void CTransform::SetScale(float x, float y, float z)
{
    const float factor = _scale_multiplier / 100.0f;
    _transform.SetScale({x * factor, y * factor, z * factor});
}

void CTransform::SetScaleMultiplier(float multiplier)
{
    // Zero would make the percent scale non-finite and the object vanish for good.
    CHECK(multiplier != 0.0f && std::isfinite(multiplier), "scale multiplier must be finite and non-zero");
    if (multiplier == 0.0f || !std::isfinite(multiplier))
        return;
    // The stored scale changes by the ratio, so GetScale gives the same value as before: 0.75
    // under 50 becomes 1.5 under 100, and both read as 1.5. The division relies on the old
    // multiplier being non-zero, which the test above preserves.
    const float factor = multiplier / _scale_multiplier;
    const CoreMath::Vector3f& s = _transform.scale;
    _transform.SetScale({s.x() * factor, s.y() * factor, s.z() * factor});
    _scale_multiplier = multiplier;
}

void CTransform::SetRotation(float x, float y, float z) { _transform.SetRotation({x, y, z}); }

void CTransform::SetBounds(float w, float h, float d) { _transform.SetBounds({w, h, d}); }

void CTransform::SetOrigin(float x, float y) { _transform.SetOrigin({x, y, 0.0f}); }

void CTransform::SetBoundsCentered(float w, float h)
{
    SetBounds(w, h, 0.0f);
    SetOrigin(0.5f, 0.5f);
}

void CTransform::SetBoundsCentered(const CoreMath::Vector2i& size)
{
    SetBoundsCentered(static_cast<float>(size.x()), static_cast<float>(size.y()));
}

// A camera's x and y angles are negated here, whereas the local matrix uses them as they are. The
// 3 by 3 form leaves out translation.
glm::mat3 CTransform::OwnRotation(const CoreMath::Vector3f& degrees) const
{
    CoreMath::Vector3f angles = degrees;
    if (_is_camera_transform) {
        angles.x() = -angles.x();
        angles.y() = -angles.y();
    }
    return glm::mat3(RotationYXZ(angles));
}

// Steps along the object's own axes. The rotated z part is a depth, so it is converted before
// being added to the layer.
void CTransform::MoveLocalXYR(float dx, float dy, float dr)
{
    const glm::vec3 v = OwnRotation(_transform.rotation) * glm::vec3(dx, dy, dr);
    SetXYR(_transform.position.x() + v.x, _transform.position.y() + v.y, _r + v.z * get_z_to_layer_multiplier());
}

// The point is measured from the centre of the bounds. Parents affect the centre, while the offset
// is turned by the object's own rotation and is not scaled.
CoreMath::Vector3f CTransform::LocalToWorldPoint(const CoreMath::Vector3f& point)
{
    return FromGlm(ToGlm(getWorldSortPoint()) + OwnRotation(_transform.rotation) * ToGlm(point));
}

// Extra angles are added axis by axis before the rotation is built, which differs from applying a
// second rotation afterwards. No position is added, so this turns directions.
CoreMath::Vector3f CTransform::RotatedPointToWorld(const CoreMath::Vector3f& vector,
                                                   const CoreMath::Vector3f& extra) const
{
    const CoreMath::Vector3f& r = _transform.rotation;
    const CoreMath::Vector3f angles{r.x() + extra.x(), r.y() + extra.y(), r.z() + extra.z()};
    return FromGlm(OwnRotation(angles) * ToGlm(vector));
}

void CTransform::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CTransform");
    WriteVector(node, L"bounds", GetBounds());
    WriteVector(node, L"origin", _transform.origin);
    // Layer and scale are written in the units SetXYR and SetScale accept, not as the stored z and
    // the multiplied scale.
    WriteVector(node, L"xyr", getZavPositionTLXYR());
    WriteVector(node, L"rotation", _transform.rotation);
    NHelperXML::appendAttribute(node, L"_scale_multiplier", _scale_multiplier);
    WriteVector(node, L"scale", GetScale());
    NHelperXML::appendAttribute(node, L"_parent_child_relationship", static_cast<int>(_parent_child_relationship));
    WriteVector(node, L"_create_origin", _create_origin);
}

std::unique_ptr<CTransform> CTransform::CreateFromData(const pugi::xml_node& component_node)
{
    if (!CComponentReaderRegistry::IsElement(component_node, L"CTransform"))
        return nullptr;

    auto transform = std::make_unique<CTransform>();
    // A missing value keeps the default rather than reading as zero: a zero scale or multiplier
    // would hide the object.
    CoreMath::Vector3f value;
    if (ReadVector(component_node, L"bounds", value))
        transform->SetBounds(value.x(), value.y(), value.z());
    if (ReadVector(component_node, L"origin", value))
        transform->SetOrigin(value.x(), value.y());
    if (ReadVector(component_node, L"xyr", value))
        transform->SetXYR(value.x(), value.y(), value.z());
    if (ReadVector(component_node, L"rotation", value))
        transform->SetRotation(value.x(), value.y(), value.z());
    // With the multiplier in place first, SetScale stores the saved scale with it applied: 1.5
    // under 50 becomes 0.75.
    if (component_node.attribute("_scale_multiplier"))
        transform->SetScaleMultiplier(NHelperXML::attributeFloat(component_node, L"_scale_multiplier"));
    if (ReadVector(component_node, L"scale", value))
        transform->SetScale(value.x(), value.y(), value.z());
    if (component_node.attribute("_parent_child_relationship"))
        transform->_parent_child_relationship = NHelperXML::attributeInt(component_node, L"_parent_child_relationship");
    // Assigned last without moving the object, since the saved xyr is the plain position and not
    // the create-origin point.
    if (ReadVector(component_node, L"_create_origin", value))
        transform->_create_origin = value;
    return transform;
}

}  // namespace zav
