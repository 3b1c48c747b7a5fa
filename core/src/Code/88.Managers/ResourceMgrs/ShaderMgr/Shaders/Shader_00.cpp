#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"

#include "Code/80.Obj/00/NObj.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

NShader::NShader(std::wstring name) : _name(std::move(name)) {}

void NShader::SetTarget(NObj* target)
{
    _target = target;
    if (!_target)
        return;
    _target_name = _target->getName();
    CHECK(!_target_name.empty());
}

bool NShader::Update(double /*delta_ms*/)
{
    if (_target || _target_name.empty())
        return true;
    const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(_target_name);
    CHECK(obj);
    if (!obj)
        return false;
    // The scene owns the object; the effect only points at it.
    _target = obj.get();
    return true;
}

}  // namespace zav
