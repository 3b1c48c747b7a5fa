// A scene object without an image: a named point with a transform, colour, render settings, play
// state and tweens that other objects hang under, so that moving it moves the group. Draws nothing.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class sEmpty : public NState_Abstract {
public:
    // Play state (playing), tweens, renderable, colour and transform, in that order.
    sEmpty();
};

class NEmpty : public StateObj<sEmpty> {
public:
    explicit NEmpty(const std::wstring& name);

    // Never null; the caller places it and adds it to the scene.
    static std::shared_ptr<NEmpty> Create(const std::wstring& name);
    // Null after a failed check.
    static std::shared_ptr<NEmpty> CreateFromData(const pugi::xml_node& obj_node);

    void Draw(double /*ms*/) override {}
    bool CanRest() const override { return typeid(*this) == typeid(NEmpty); }
    // The generic object element only.
    bool SaveObjToData(pugi::xml_node obj_node) override;
};

}  // namespace zav
