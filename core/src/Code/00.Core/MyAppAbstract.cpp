#include "Code/00.Core/MyAppAbstract.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"

namespace zav::CoreApp {

bool MyAppAbstract::setAppIcon() { return true; }

// The render size is the camera's back buffer and the size of the render targets.
bool MyAppAbstract::setAppResolution(CoreMath::Vector2i size)
{
    CCameraMgr& camera =
        CCameraMgr::Exists() ? CCameraMgr::GetInstance() : CCameraMgr::Create(CoreHelper::Entities().pCamera);
    camera.setBackbufferSize(size);
    CRenderMgr& render = CRenderMgr::Exists() ? CRenderMgr::GetInstance() : CRenderMgr::Create();
    return render.Init(size.x(), size.y());
}

void MyAppAbstract::setClipboardText(const std::string& text) { (void)text; }

bool MyAppAbstract::setSwapInterval(bool on)
{
    (void)on;
    return true;
}

}  // namespace zav::CoreApp
