// An invisible object that only carries a collider: a rectangle or a sphere in a collision group,
// for scripts that need collision where nothing is drawn.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class sColliderRect : public NState_Abstract {
public:
    // Tweens (no type refused by force), transform and an active rectangle collider of size 0.
    sColliderRect();
};

class NColliderRect : public StateObj<sColliderRect> {
public:
    explicit NColliderRect(const std::wstring& name);

    // Always a new object; the caller sets group, position and parent and adds it to the scene.
    static std::shared_ptr<NColliderRect> SetRect(const std::wstring& name, int32_t width, int32_t height);
    // The sphere sits at layer 0.
    static std::shared_ptr<NColliderRect> SetSphere(const std::wstring& name, float radius);
    // Null after a failed check.
    static std::shared_ptr<NColliderRect> CreateFromData(const pugi::xml_node& obj_node);

    void Draw(double /*ms*/) override {}
    // The generic object element; the collider travels in its component element.
    bool SaveObjToData(pugi::xml_node obj_node) override;
};

}  // namespace zav
