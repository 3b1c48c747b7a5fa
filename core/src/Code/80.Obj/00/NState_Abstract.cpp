#include "Code/80.Obj/00/NState_Abstract.h"

#include "Code/81.Components/Location.h"
#include "Code/81.Components/Node.h"

namespace zav {

NState_Abstract::NState_Abstract()
{
    AddComponent<CNode>();
    AddComponent<CLocation>();
}

}  // namespace zav
