#include "Code/80.Obj/System/NCursor.h"

#include "Code/81.Components/NonDestroyable.h"

namespace zav {

sCursor::sCursor() { AddComponent<CNonDestroyable>(); }

NCursor::NCursor() : StateObj<sCursor>(NType::sysMouseCursor, L"vn_mousecursor") {}

std::shared_ptr<NCursor> NCursor::CreateSpriteBuffer() { return std::make_shared<NCursor>(); }

}  // namespace zav
