#include "Code/00.Core/Entities.h"

#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/VNState.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Camera/NAxes.h"
#include "Code/80.Obj/Camera/NCamera.h"
#include "Code/80.Obj/Camera/NGrid.h"
#include "Code/80.Obj/System/Cursor/NCursor.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/81.Components/Node.h"

namespace zav {

namespace {

int ShellAppType()
{
    // Without a core there is no shell yet (type 0); asking would only report that.
    return CoreMgr::Exists() ? CoreHelper::App().GetAppType() : 0;
}

}  // namespace

Entities::Entities() : pRoot(std::make_shared<NRoot>())
{
    // The headless host: no managers, so nothing beside the tree.
    if (ShellAppType() == kHeadlessAppType)
        return;
    pBacklog = std::make_shared<NBacklog>();
    pMouseCursor = NCursor::CreateSpriteBuffer();
    pAxes = std::make_shared<NAxes>();
    pGrid = std::make_shared<NGrid>();
}

Entities* Entities::Current()
{
    if (!CoreMgr::Exists())
        return nullptr;
    const auto& states = CoreMgr::GetInstance().vnstates;
    if (states.empty() || !states.back())
        return nullptr;
    return states.back()->pEntities.get();
}

void Entities::PushStatesRecursive(NObj& obj)
{
    NState_Abstract& record = obj.GetAbstractState(NStateGetMethod::PUSH);
    const CNode* node = record.TryGetComponent<CNode>();
    if (!node)
        return;
    // A copy: pushing a child must not depend on the parent's list staying put.
    const std::vector<std::shared_ptr<NObj>> children = node->GetChildren();
    for (const auto& child : children)
        if (child)
            PushStatesRecursive(*child);
}

std::shared_ptr<NObj> Entities::GetCameraObj() const { return pCamera; }
std::shared_ptr<NObj> Entities::GetMouseCursorObj() const { return pMouseCursor; }
std::shared_ptr<NObj> Entities::GetBacklogObj() const { return pBacklog; }

}  // namespace zav
