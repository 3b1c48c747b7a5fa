#include "Code/00.Core/MyAppAbstract.h"

namespace zav::CoreApp {

bool MyAppAbstract::setAppIcon() { return true; }

// Sizing the render targets needs the camera and render managers; until they exist nothing can be sized.
bool MyAppAbstract::setAppResolution(CoreMath::Vector2i size)
{
    (void)size;
    return false;
}

void MyAppAbstract::setClipboardText(const std::string& text) { (void)text; }

bool MyAppAbstract::setSwapInterval(bool on)
{
    (void)on;
    return true;
}

}  // namespace zav::CoreApp
