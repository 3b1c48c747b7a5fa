#include "Code/88.Managers/InputMgr/InputMgr.h"

namespace zav {

void CInputMgr::ResetAllKeyStates() {}

}  // namespace zav
