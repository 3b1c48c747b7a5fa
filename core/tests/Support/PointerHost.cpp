/*
 * Feeds pointer and button changes to the input manager singleton and then steps the host, so each
 * call returns after a frame has had the chance to react. StartSized must succeed before the other
 * input calls, as it sets the sizes that make window and render pixels agree.
 */
#include "Support/PointerHost.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Support/FontGame.h"

namespace zav::Testing {

bool PointerHost::StartSized(std::string_view mainScript, CoreMath::Vector2i size)
{
    if (!Start(mainScript))
        return false;
    // Both sizes are set before the step below, so that frame already runs with them.
    CoreHelper::CoreVars().viewport_size = size;
    Shell().windowSize = size;
    if (!CFontMgr::Exists())
        CFontMgr::Create();
    Step();
    return true;
}

void PointerHost::WriteImage(const std::string& name, int w, int h, Rgba colour) const
{
    WriteFile("Data/Images/" + name, SolidPngBytes(w, h, colour));
}

void PointerHost::WriteFont() const { WriteFile("Data/Fonts/DejaVuSans.ttf", FontGame::FontBytes()); }

void PointerHost::MoveTo(float x, float y)
{
    CInputMgr::GetInstance().UpdateMouseZavPosition({x, y});
    Step();
}

void PointerHost::Press()
{
    CInputMgr::GetInstance().UpdateZavKeyState(L"l.click", TriggerKeyState::down);
    Step();
}

void PointerHost::Release()
{
    CInputMgr::GetInstance().UpdateZavKeyState(L"l.click", TriggerKeyState::up);
    Step();
}

}  // namespace zav::Testing
