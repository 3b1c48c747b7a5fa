// Places a scene object: top-left position, layer, rotation, scale, bounds, the pivot (origin), the
// point script coordinates name (create origin) and how it hangs under its parent. Builds the local
// and world matrices and the sort point the draw pass orders by.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>
#include <pugixml.hpp>

#include "Code/81.Components/Component.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CTransform : public CComponent {
public:
    // The local placement and its cached matrix. Setters mark the matrix dirty only when a stored
    // value changes (a NaN always counts as a change); rotation always marks it.
    struct TransformRecord {
        // Top-left corner in pixels; z is internal depth (layer r × 100).
        CoreMath::Vector3f position;
        // Degrees, each kept in [0, 360).
        CoreMath::Vector3f rotation;
        // Internal scale: percent / 100 × the multiplier.
        CoreMath::Vector3f scale{1.0f, 1.0f, 1.0f};
        CoreMath::Vector3f bounds;
        bool has_bounds = false;
        // Pivot as a fraction of the bounds; z stays 0.
        CoreMath::Vector3f origin;
        bool dirty = true;
        glm::mat4 local_matrix{1.0f};

        void SetPosition(const CoreMath::Vector3f& value);
        void SetRotation(const CoreMath::Vector3f& degrees);
        void SetScale(const CoreMath::Vector3f& value);
        void SetBounds(const CoreMath::Vector3f& value);
        void SetOrigin(const CoreMath::Vector3f& value);
        // (0, 0, 0) while no bounds were set.
        CoreMath::Vector3f GetBounds() const;
        // Rebuilt only while dirty.
        const glm::mat4& GetLocalMatrix();
    };

    static constexpr float get_layer_to_z_multiplier() { return 100.0f; }
    static constexpr float get_z_to_layer_multiplier() { return 0.01f; }

    // Takes the current parser's object-create origin as its create origin when a parser runs.
    CTransform();
    CTransform(const CTransform&) = default;
    CTransform& operator=(const CTransform&) = default;
    ~CTransform() override = default;

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CTransform>(*this); }
    void Update_First() override;
    void Update_Last() override;
    // The world matrix is composed on demand while the object rests.
    bool Rests() const override { return true; }
    void OnRest() override { _world_fixed = false; }
    void SaveToData(pugi::xml_node& components) const override;

    // A transform read from a "CTransform" element; null after a failed check for another element.
    // Missing values keep their defaults.
    static std::unique_ptr<CTransform> CreateFromData(const pugi::xml_node& component_node);

    // ---- Reading ----
    // Through the parent chain; served from the cache once the frame's last pass fixed it.
    const glm::mat4& GetTransformWorld();
    // Computed afresh through the whole chain, whatever the last pass fixed; this transform and those
    // above it stay unfixed, so later reads follow them too.
    const glm::mat4& GetTransformWorldFresh();
    CoreMath::Vector3f getZavPositionTLXYZ() const { return _transform.position; }
    CoreMath::Vector2f getZavPositionTLXY() const;
    // (x, y, layer r).
    CoreMath::Vector3f getZavPositionTLXYR() const;
    float GetR() const { return _r; }
    // position + bounds × create origin.
    CoreMath::Vector3f GetCreateOriginPos() const;
    // x and y of the create-origin point, and layer r.
    CoreMath::Vector3f getZavPositionXYR_atCreateOrigin() const;
    CoreMath::Vector3f GetBounds() const { return _transform.GetBounds(); }
    CoreMath::Vector3f GetOrigin() const { return _transform.origin; }
    CoreMath::Vector3f getCreateOrigin() const { return _create_origin; }
    // Percent.
    CoreMath::Vector3f GetScale() const;
    float GetScaleMultiplier() const { return _scale_multiplier; }
    CoreMath::Vector3f GetRotation() const { return _transform.rotation; }
    // The bounds centre through the world matrix, internal z.
    CoreMath::Vector3f getWorldSortPoint();
    // The same through a world matrix the caller already holds.
    CoreMath::Vector3f WorldSortPointThrough(const glm::mat4& world) const;
    // The same with z as a layer value.
    CoreMath::Vector3f getWorldSortPoint_XYR();
    float GetWorldR();
    // The bounds centre through the local matrix alone, z as a layer value.
    CoreMath::Vector3f GetLocalCenterXYR();
    const TransformRecord& GetTransformRecord() const { return _transform; }

    // ---- Writing ----
    void SetPosition(float x, float y, float z);
    void SetXY(float x, float y);
    void SetXYR(float x, float y, float r);
    void SetR(float r);
    // Centres the bounds on (x, y); the layer stays.
    void SetCenterXY(float x, float y);
    void SetCreateOriginPos(const CoreMath::Vector3f& point);
    void SetCreateOriginXY(float x, float y);
    void SetCreateOriginXYR(float x, float y, float r);
    // Percent.
    void SetScale(float x, float y, float z);
    // Keeps the percent scale; a zero or non-finite multiplier is refused with a check.
    void SetScaleMultiplier(float multiplier);
    void SetRotation(float x, float y, float z);
    void SetBounds(float w, float h, float d);
    void SetOrigin(float x, float y);
    // Bounds (w, h, 0) with the pivot at their centre.
    void SetBoundsCentered(float w, float h);
    // The same for a size in whole pixels (an image's, a frame's).
    void SetBoundsCentered(const CoreMath::Vector2i& size);
    // The next GetTransformWorld recomputes even after the frame's last pass.
    void InvalidateWorld() { _world_fixed = false; }

    // ---- Through the object's own rotation (no parent, scale or origin) ----
    // Moves by the rotated displacement; its third value is internal depth.
    void MoveLocalXYR(float dx, float dy, float dr);
    CoreMath::Vector3f LocalToWorldPoint(const CoreMath::Vector3f& point);
    // The vector turned by the own rotation plus extra degrees per axis.
    CoreMath::Vector3f RotatedPointToWorld(const CoreMath::Vector3f& vector, const CoreMath::Vector3f& extra) const;

    // 0 top-left to top-left, 1 centre to centre, any other value the origins as set.
    int32_t _parent_child_relationship = 0;
    // Set on the camera's transforms only: their own rotation negates the x and y angles.
    bool _is_camera_transform = false;
    // Fraction of the bounds that script coordinates name (0 the left/top edge, 0.5 the centre).
    CoreMath::Vector3f _create_origin;

private:
    glm::mat3 OwnRotation(const CoreMath::Vector3f& degrees) const;
    // The world matrix; `fresh` ignores and clears the fixed marks on the way up.
    const glm::mat4& ComposeWorld(bool fresh);

    float _r = 0.0f;
    TransformRecord _transform;
    glm::mat4 _world_matrix{1.0f};
    float _scale_multiplier = 1.0f;
    // Set by the frame's last pass; cleared by the first pass and InvalidateWorld.
    bool _world_fixed = false;
};

}  // namespace zav
