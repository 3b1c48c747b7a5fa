// The camera manager: turns the scene camera (or an editor host's free camera) into the view and
// projection matrices every draw of a frame uses, holds the render size (the back buffer), and
// drives the free camera's keyboard, mouse and wheel controls.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>

#include "Code/81.Components/Transform.h"
#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class NCamera;
enum class CameraRelationship : int32_t;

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

    // The free camera's controls for one update step; nothing unless the mode is 1.
    void Update(double delta_ms);
    // The twelve matrices for the frame about to be drawn; clears the pending flag. Without a camera
    // object the last matrices stay, after the failed check "camera".
    void RecomputeMatrices();

    // The matrices an object with that camera relationship is drawn with (see the .cpp's table).
    const glm::mat4& GetViewProjectionMatrix(CameraRelationship relationship) const;
    const glm::mat4& GetProjectionMatrix(CameraRelationship relationship) const;
    const glm::mat4& GetViewMatrix(CameraRelationship relationship) const;
    // View × the object's world matrix; lock_y and lock_xy first turn the object with the camera.
    glm::mat4 GetTransformationMatrix(CTransform& transform, CameraRelationship relationship) const;
    // Projection × GetTransformationMatrix: the programs' "transformationProjectionMatrix".
    glm::mat4 GetTransformationProjectionMatrix(CTransform& transform, CameraRelationship relationship) const;

    // Set by the core's tick and draw; the next RecomputeMatrices clears it.
    bool _recompute_pending = false;

private:
    // The three matrices of one way of seeing the scene.
    struct Space {
        glm::mat4 view{1.0f};
        glm::mat4 projection{1.0f};
        glm::mat4 view_projection{1.0f};

        void Set(const glm::mat4& view_matrix, const glm::mat4& projection_matrix);
    };

    // The camera's projection mode is 2D (or there is no camera).
    static bool IsMode2D();
    // The space a relationship takes a matrix from; pin_2d and pin_3d: view_2d and view_3d choose
    // their own space for that matrix instead of the mode's.
    const Space& SpaceFor(CameraRelationship relationship, bool pin_2d, bool pin_3d) const;

    CoreMath::Vector2i _backbuffer_size;
    Space _2d;
    Space _on_camera;
    Space _3d;
    Space _sky;
    int32_t _free_camera_mode = 0;
    CTransform _editor_transform;
    float _keyboard_speed = 15.0f;
    float _wheel_speed = 1.0f;
    // The input manager's pointer stamp at the last drag: one drag per input frame.
    int32_t _last_drag_stamp = INT32_MIN;
};

}  // namespace zav
