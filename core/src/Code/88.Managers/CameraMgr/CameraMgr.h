// The camera manager: the render size of the game and the free camera an editor host drives. The
// view and projection matrices come with the renderer.
#pragma once

#include <cstdint>
#include <memory>

#include "Code/81.Components/Transform.h"
#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class NCamera;

class CCameraMgr : public CoreUtility::Singleton<CCameraMgr> {
public:
    // Fills an empty camera slot with a new camera, then resets the free camera.
    explicit CCameraMgr(std::shared_ptr<NCamera>& camera);

    // Stores the size (also as the core variables' viewport size), resets the current entity set's
    // camera to it and sizes the free camera. Without a camera the size is kept and "camera" fails.
    void setBackbufferSize(const CoreMath::Vector2i& size);
    CoreMath::Vector2i GetBackbufferSize() const { return _backbuffer_size; }

    // The free camera back to the viewport: centred bounds, origin, no rotation, 100 %, layer 200.
    void FreeCameraReset();

    // 0 off; any other value replaces the camera object's transform by the editor transform, and
    // exactly 1 enables the free-camera controls. Only an editor host sets it.
    int32_t GetFreeCameraMode() const { return _free_camera_mode; }
    void SetFreeCameraMode(int32_t mode) { _free_camera_mode = mode; }
    CTransform& GetEditorTransform() { return _editor_transform; }

    // The per-step camera update: the free camera's controls, which come with the editor camera.
    void Update(double /*delta_ms*/) {}
    // Recomputes the camera matrices for the frame about to be drawn (they come with the renderer)
    // and clears the pending flag.
    void RecomputeMatrices() { _recompute_pending = false; }

    // Set by the core's tick and draw; the next RecomputeMatrices clears it.
    bool _recompute_pending = false;

private:
    CoreMath::Vector2i _backbuffer_size;
    int32_t _free_camera_mode = 0;
    CTransform _editor_transform;
};

}  // namespace zav
