#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"

namespace zav {

bool CExternScriptMgr::Load(int32_t, const std::wstring&, const std::wstring&) { return false; }

bool CExternScriptMgr::LoadFile(const std::wstring&) { return false; }

}  // namespace zav
