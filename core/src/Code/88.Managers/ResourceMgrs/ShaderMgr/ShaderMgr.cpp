#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"

#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/FlatProgram.h"

namespace zav {

CShaderMgr::CShaderMgr() = default;
CShaderMgr::~CShaderMgr() = default;

std::shared_ptr<Gfx::AbstractShaderProgram>& CShaderMgr::loadShader(const std::wstring& name)
{
    const auto found = _programs.find(name);
    if (found != _programs.end())
        return found->second;
    if (name == L"vn_magnum_FlatGL3D_tex")
        return _programs[name] = std::make_shared<Gfx::FlatProgram>(Gfx::FlatProgram::Kind::Textured);
    bool resource = false;
    CHECK(resource, name);
    _empty.reset();
    return _empty;
}

}  // namespace zav
