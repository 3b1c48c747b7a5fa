#include "Code/81.Components/Location.h"

#include "Code/00.Core/CoreHelper.h"

namespace zav {

CLocation::CLocation() { SetToCurrent(); }

void CLocation::SetToCurrent()
{
    if (!CoreHelper::SysVars_Exists())
        return;
    // The system variables hold no screen-space stack yet, so it reads as empty and the location
    // keeps what it has, the created-at text included.
}

}  // namespace zav
