// The shader programs shared by name. Only the textured flat program exists so far.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "Code/90.Utility/Singleton.h"

namespace zav {

namespace Gfx {
class AbstractShaderProgram;
}

class CShaderMgr : public CoreUtility::Singleton<CShaderMgr> {
public:
    CShaderMgr();
    ~CShaderMgr();

    // Builds the built-in programs; with none to build, always true.
    bool Init() { return true; }
    // Core thread, with a current GL context. "vn_magnum_FlatGL3D_tex" is a textured flat program,
    // made once; any other name reports the check "resource" and gives the empty program.
    std::shared_ptr<Gfx::AbstractShaderProgram>& loadShader(const std::wstring& name);

private:
    std::unordered_map<std::wstring, std::shared_ptr<Gfx::AbstractShaderProgram>> _programs;
    std::shared_ptr<Gfx::AbstractShaderProgram> _empty;
};

}  // namespace zav
