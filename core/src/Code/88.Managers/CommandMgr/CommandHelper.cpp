#include "Code/88.Managers/CommandMgr/CommandHelper.h"

namespace zav {

uint8_t CCommandHelper::stringToType(const std::wstring& /*word*/) { return 0; }

}  // namespace zav
