// The mouse-cursor object ("vn_mousecursor"): a system object beside the tree that the update pass
// and the many-result lookups visit. Only its identity is here yet; its image, its sprite buffer and
// its drawing come with input and the renderer.
#pragma once

#include <memory>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class sCursor : public NState_Abstract {
public:
    // Scripts never destroy the cursor.
    sCursor();
};

class NCursor : public StateObj<sCursor> {
public:
    NCursor();

    // The cursor every entity set starts with; the sprite buffer it draws through comes with the
    // renderer. Never fails.
    static std::shared_ptr<NCursor> CreateSpriteBuffer();
};

}  // namespace zav
