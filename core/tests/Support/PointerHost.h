// A script host for tests of objects that follow the pointer: the shell's window as large as the
// render size, so window pixels are render pixels; the pointer and the left button fed to the input
// manager as the shell feeds them; images and fonts written into its game.
#pragma once

#include <string>
#include <string_view>

#include "Code/90.Utility/Vector.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav::Testing {

class PointerHost : public ScriptHost {
public:
    using ScriptHost::ScriptHost;

    // Start, the sizes, the font manager (the headless host leaves fonts to the text commands) and
    // one step.
    bool StartSized(std::string_view mainScript, CoreMath::Vector2i size = {640, 360});

    // Data/Images/<name>, one colour all over.
    void WriteImage(const std::string& name, int w, int h, Rgba colour) const;
    // Data/Fonts/DejaVuSans.ttf.
    void WriteFont() const;

    // The pointer at a window point, then a step, as a pointer motion event and the next frame.
    void MoveTo(float x, float y);
    // The left button down or up, then a step.
    void Press();
    void Release();
};

}  // namespace zav::Testing
