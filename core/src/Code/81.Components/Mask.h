// Names the mask object that cuts an object's visible area, and whether the cut is inverted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Code/81.Components/Component.h"

namespace zav {

class NObj;

class CMask : public CComponent {
public:
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CMask>(*this); }

    // Binds the mask object and keeps its name as it is now; a later rename of the mask does not
    // change `mask_name`. apply_type: 0 normal, 1 inverse.
    bool ApplyMask(const std::shared_ptr<NObj>& mask, int32_t apply_type);

    std::shared_ptr<NObj> _mask_obj;
    std::wstring mask_name;
    int32_t apply_type = 0;
};

}  // namespace zav
