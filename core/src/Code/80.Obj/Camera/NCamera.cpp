#include "Code/80.Obj/Camera/NCamera.h"

namespace zav {

NCamera::NCamera() : StateObj<sCamera>(NType::sysCamera, L"vn_sys_camera") {}

}  // namespace zav
