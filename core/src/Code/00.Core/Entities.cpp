#include "Code/00.Core/Entities.h"

#include "Code/80.Obj/00/NRoot.h"

namespace zav {

Entities::Entities() : pRoot(std::make_shared<NRoot>()) {}

}  // namespace zav
