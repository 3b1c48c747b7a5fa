#include "Code/80.Obj/System/NCursor.h"

namespace zav {

NCursor::NCursor() : StateObj<sCursor>(NType::sysMouseCursor, L"vn_mousecursor") {}

}  // namespace zav
