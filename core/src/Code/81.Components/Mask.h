// Names the mask object that cuts an object's visible area, and whether the cut is inverted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"

namespace zav {

class NObj;

class CMask : public CComponent {
public:
    // Shares the mask object: it lives until every copy lets go.
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CMask>(*this); }
    // "CMask" with "mask_name" and "apply_type"; the object reference is not saved.
    void SaveToData(pugi::xml_node& components) const override;

    // Null, after a failed check, for another element. The reference stays empty: the drawing code
    // finds the mask by its name on first use.
    static std::unique_ptr<CMask> CreateFromData(const pugi::xml_node& component_node);

    // Binds the mask object and keeps its name as it is now; a later rename of the mask does not
    // change `mask_name`. apply_type: 0 normal, 1 inverse.
    bool ApplyMask(const std::shared_ptr<NObj>& mask, int32_t apply_type);

    bool operator==(const CMask& other) const
    {
        return mask_name == other.mask_name && apply_type == other.apply_type;
    }

    std::shared_ptr<NObj> _mask_obj;
    std::wstring mask_name;
    int32_t apply_type = 0;
};

}  // namespace zav
