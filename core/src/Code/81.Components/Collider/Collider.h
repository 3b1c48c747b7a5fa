// The collider component: the shape an object collides with (a rectangle, a rectangle judged by the
// tile cell the object stands on, or a sphere), its collision group, its on switch and whether it
// blocks movers. It does nothing per frame: the collision manager reads it.
#pragma once

#include <cstdint>
#include <memory>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"
#include "Code/90.Utility/Rect.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

// The shape kinds; saves store the numbers.
enum class ColliderType : int32_t {
    rect = 0,       // a world rectangle, judged by overlap
    rect_tile = 1,  // judged by equal tile cell
    sphere = 2,     // judged by centre distance
};

// How contacts of a collider are judged; a tile collider needs tile_overlap.
enum class JudgeCollisionType : int32_t {
    none = 0,
    rect_overlap = 1,
    tile_overlap = 2,
};

class CCollider : public CComponent {
public:
    struct RectWorld {
        CoreMath::Vector3f center;
        // x and y are the top-left corner.
        CoreMath::Rect<int32_t> rect;
    };
    struct SphereWorld {
        float radius = 0.0f;
        CoreMath::Vector3f center;
    };

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CCollider>(*this); }
    void SaveToData(pugi::xml_node& components) const override;
    // A "CCollider" element; null after a failed check for another element.
    static std::unique_ptr<CCollider> CreateFromData(const pugi::xml_node& component_node);

    bool IsActive() const { return active; }

    // Measured from the owner's transform as it is now. The rectangle's size follows the parents'
    // scale and the scale multiplier, never the object's own scale. Zeros after a failed check (a
    // sphere, no owner, no transform).
    RectWorld getCollisionRectWorld() const;
    // The radius scales like the rectangle; the centre is the object's sort point, without offset.
    SphereWorld getCollisionRadiusWorld() const;

    // The outline while colliders are shown; the render manager leaves it out in the player.
    void RenderDebug() override;

    // The group takes no part.
    bool operator==(const CCollider& other) const;

    // An inactive collider is left out of detection, blocks nothing and draws no outline.
    bool active = true;
    // Handed out by the collision manager from 1; 0 is no group.
    int32_t group_id = 0;
    JudgeCollisionType accept_collision_type = JudgeCollisionType::none;
    // A blocker: moving objects whose own collider prevents entry stop at it.
    bool prevent_entry = false;
    ColliderType shape = ColliderType::rect;
    // In the object's local units.
    CoreMath::Vector2i size;
    // Moves the rectangle against the object's position; spheres ignore it.
    CoreMath::Vector2i rect_offset;
    float radius = 0.0f;
};

}  // namespace zav
