// The shader programs. None are built yet, so the start-up has nothing that could fail.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CShaderMgr : public CoreUtility::Singleton<CShaderMgr> {
public:
    CShaderMgr() = default;

    // Builds the built-in programs; with none to build, always true.
    bool Init() { return true; }
};

}  // namespace zav
