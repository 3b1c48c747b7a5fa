// The scene camera ("vn_sys_camera"): a system object beside the tree that the object passes and the
// lookups visit. Its transform places the view; its record holds the projection mode. Following and
// the camera ranges come with the camera commands.
#pragma once

#include <cstdint>
#include <memory>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

// How the camera manager projects the scene.
struct CameraMode {
    // 1 the 2D view; any other value (the commands store 2) the 3D view.
    int32_t type = 1;
    float _near = -1.0f;
    float _far = -400000.0f;
};

class sCamera : public NState_Abstract {
public:
    // Adds the non-destroyable marker and the camera's transform.
    sCamera();

    CameraMode _mode;
};

class NCamera : public StateObj<sCamera> {
public:
    NCamera();

    // A camera placed by Reset; empty when Reset fails.
    static std::shared_ptr<NCamera> Create();

    // Back to the initial view of the render size (the core variables' viewport size): centred
    // bounds, top-left at the origin, no rotation, zoom 100 %, layer 3000, the default 2D mode.
    // False, after a failed check, for a negative size.
    bool Reset();
};

}  // namespace zav
