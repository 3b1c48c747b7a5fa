#include "Code/81.Components/Mask.h"

#include "Code/80.Obj/00/NObj.h"

namespace zav {

bool CMask::ApplyMask(const std::shared_ptr<NObj>& mask, int32_t type)
{
    _mask_obj = mask;
    mask_name = mask ? mask->getName() : std::wstring();
    apply_type = type;
    return true;
}

}  // namespace zav
