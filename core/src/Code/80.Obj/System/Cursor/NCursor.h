// The mouse-cursor object ("vn_mousecursor"): a system object beside the tree that follows the
// pointer. With an image it draws that image centred on the pointer above the scene and hides the
// system pointer; it hides both after the pointer has rested for "mouseCursorAutoHide_ms".
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class CSpriteBuffer;

class sCursor : public NState_Abstract {
public:
    // Not destroyable, drawn on the camera, then its image, transform, tweens and mask.
    sCursor();
};

class NCursor : public StateObj<sCursor> {
public:
    NCursor();
    // Shows the system pointer again, so removing the cursor never leaves it hidden.
    ~NCursor() override;

    // The cursor every entity set starts with, with its own sprite buffer. Never fails.
    static std::shared_ptr<NCursor> CreateSpriteBuffer();
    // A saved cursor with its image; null after a failed check.
    static std::shared_ptr<NCursor> CreateFromData(const pugi::xml_node& obj_node);

    void Update(double ms) override;
    void Draw(double ms) override;
    void AddDrawState(FrameSignature& signature) override;
    // Never in a save screenshot.
    bool IsInSaveScreenshot() override { return false; }

    // "none" clears the image; another name loads it (under "Images/" or an animation) and centres
    // it on the pointer. False, with nothing changed, when it does not load.
    bool loadTextureFromFile(const std::wstring& name);
    // In gameplay mode, moves the system pointer to where the cursor object stands.
    void SyncMousePosition();

    // False while the cursor is hidden for resting.
    bool IsVisible() const { return _visible; }
    // A frame drawn now draws the cursor's image (outside a save screenshot).
    bool DrawsImage();

private:
    std::shared_ptr<CSpriteBuffer> _sprite_buffer;
    // Neither line-tracked nor saved: a resting pointer is no script state.
    bool _visible = true;
    double _idle_ms = 0.0;
};

}  // namespace zav
