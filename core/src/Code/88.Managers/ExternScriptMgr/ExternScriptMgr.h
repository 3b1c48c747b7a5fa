// The Lua scripts a game runs from its script commands and expressions.
#pragma once

#include <cstdint>
#include <string>

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CExternScriptMgr : public CoreUtility::Singleton<CExternScriptMgr> {
public:
    CExternScriptMgr() = default;

    // Runs Lua source; for a waitId of 0 or more the run ends by releasing that waiting parser.
    // False (logged, and a fresh Lua state) when the source does not run.
    bool Load(int32_t waitId, const std::wstring& text, const std::wstring& name);
    // Runs the file "Scripts/" + name without a completion call. False when it cannot be read or run.
    bool LoadFile(const std::wstring& name);
};

}  // namespace zav
