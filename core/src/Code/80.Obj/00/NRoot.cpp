#include "Code/80.Obj/00/NRoot.h"

#include "Code/81.Components/NonDestroyable.h"

namespace zav {

sRoot::sRoot() { AddComponent<CNonDestroyable>(); }

NRoot::NRoot() : StateObj<sRoot>(NType::root, L"vn_root")
{
    // Running at every line, before and after any revert; never cut back to not_created.
    _runState.reset(NRunState::running);
}

}  // namespace zav
