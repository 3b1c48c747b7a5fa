// The Lua scripts a game calls from its expressions. Empty until the scripting functions come.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CExternScriptMgr : public CoreUtility::Singleton<CExternScriptMgr> {
public:
    CExternScriptMgr() = default;
};

}  // namespace zav
