#include "Code/80.Obj/Camera/NAxes.h"

namespace zav {

NAxes::NAxes() : NObj(NType::axes, L"vn_axes")
{
    // Lives as long as its entity set: no line revert may make it not yet created.
    _runState.reset(NRunState::running);
}

}  // namespace zav
