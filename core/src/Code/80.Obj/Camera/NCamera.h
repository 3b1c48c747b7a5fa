// The scene camera ("vn_sys_camera"): a system object beside the tree that the object passes and the
// lookups visit. Only its identity is here yet; its projection and transform come with the camera.
#pragma once

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class sCamera : public NState_Abstract {};

class NCamera : public StateObj<sCamera> {
public:
    NCamera();
};

}  // namespace zav
