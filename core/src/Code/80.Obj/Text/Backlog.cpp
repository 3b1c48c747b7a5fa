#include "Code/80.Obj/Text/Backlog.h"

namespace zav {

NBacklog::NBacklog() : NObj(NType::sysBacklog, L"vn_backlog") {}

void NBacklog::Reset() {}

// The backlog is never bound to a text box yet, so its view is always unbound.
float NBacklog::GetScrollFraction() { return 1.0f; }

}  // namespace zav
