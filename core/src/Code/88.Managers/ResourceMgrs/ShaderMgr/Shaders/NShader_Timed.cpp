#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_Timed.h"

namespace zav {

NShader_Timed::NShader_Timed(std::wstring name) : NShader(std::move(name)) {}

void NShader_Timed::OnFinish() { _timing.ReleaseScript(); }

}  // namespace zav
