// Marker: scripts never destroy an object whose record holds it, and saves always keep that object.
#pragma once

#include "Code/81.Components/Component.h"

namespace zav {

class CNonDestroyable : public CComponent {
public:
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CNonDestroyable>(); }
};

}  // namespace zav
