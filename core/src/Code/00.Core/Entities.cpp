#include "Code/00.Core/Entities.h"

#include "Code/00.Core/Core.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/80.Obj/System/NCursor.h"
#include "Code/80.Obj/Text/Backlog.h"

namespace zav {

Entities::Entities() : pRoot(std::make_shared<NRoot>()) {}

Entities* Entities::Current()
{
    if (!CoreMgr::Exists())
        return nullptr;
    const auto& states = CoreMgr::GetInstance().vnstates;
    if (states.empty() || !states.back())
        return nullptr;
    return states.back()->pEntities.get();
}

std::shared_ptr<NObj> Entities::GetCameraObj() const { return pCamera; }
std::shared_ptr<NObj> Entities::GetMouseCursorObj() const { return pMouseCursor; }
std::shared_ptr<NObj> Entities::GetBacklogObj() const { return pBacklog; }

}  // namespace zav
