#include "Code/80.Obj/Text/Backlog.h"

namespace zav {

void NBacklog::Reset() {}

}  // namespace zav
