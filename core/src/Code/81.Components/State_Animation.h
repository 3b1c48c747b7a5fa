// The named skeletal animation an object plays, whether it loops, and the cross-fade into it.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"

namespace zav {

class CState_Animation : public CComponent {
public:
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CState_Animation>(*this); }
    // "CState_Animation" with "_state_name", "_repeat" and "_transition_ms".
    void SaveToData(pugi::xml_node& components) const override;

    // Null, after a failed check, for another element; missing values read as empty, false and 0.
    static std::unique_ptr<CState_Animation> CreateFromData(const pugi::xml_node& component_node);

    bool operator==(const CState_Animation& other) const
    {
        return _state_name == other._state_name && _repeat == other._repeat && _transition_ms == other._transition_ms;
    }

    std::wstring _state_name;
    bool _repeat = false;
    // Milliseconds of cross-fade from the animation played before.
    double _transition_ms = 0.0;
};

}  // namespace zav
