// How an object is drawn, as opposed to where: whether it draws its subtree into a target of its own
// (render type), how it relates to the camera, its blend mode and its texture smoothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"
#include "Code/88.Managers/RenderMgr/BlendMode.h"

namespace zav {

enum class RenderType : int32_t {
    normal = 0,
    // The object and its subtree are drawn into an off-screen target, then drawn as one image.
    render_parent = 1,
    // Never stored: reported for a normal object anywhere below a render parent.
    child_of_render_parent = 2,
};

enum class CameraRelationship : int32_t {
    // Through the camera in its current 2D or 3D mode.
    camera_default = 0,
    // "on_camera": fixed to the screen, no depth test.
    on_camera = 1,
    // "2DView" / "3DView": that projection whatever the camera's mode.
    view_2d = 2,
    view_3d = 3,
    // "lock_y" / "lock_xy": turned to face the camera about y, or about x and y.
    lock_y = 4,
    lock_xy = 5,
    // The sky box; no script word selects it.
    sky_box = 6,
};

class CRenderable : public CComponent {
public:
    // What ParseCameraRelationship found at a token.
    struct CameraWord {
        // camera_default when nothing matched.
        CameraRelationship value = CameraRelationship::camera_default;
        // A word matched, or the parser's auto_on_camera forced on_camera.
        bool present = false;
        // The token was a camera word: the caller moves past it.
        bool consumed = false;
    };

    CRenderable() = default;
    CRenderable(const CRenderable&) = default;
    CRenderable& operator=(const CRenderable&) = default;

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CRenderable>(*this); }
    // Appends "CRenderable"; the render type is not saved.
    void SaveToData(pugi::xml_node& components) const override;

    // Null, after a failed check, for another element. A missing blend value takes BlendAlpha's
    // value for that slot: zeros would blend nothing and hide the object.
    static std::unique_ptr<CRenderable> CreateFromData(const pugi::xml_node& component_node);

    // False only while a save screenshot is drawn, for an object with an empty name or one left out
    // of save screenshots (logged), and for a renderable without an owner.
    bool IsRenderable() const;
    // The stored type; a normal object below a render parent, at any depth, reports
    // child_of_render_parent.
    RenderType getRenderType() const;

    // The own smoothing when set, else the system default (imageDefaultQuality).
    bool GetTextureSmooth() const;
    void SetTextureSmooth(bool smooth) { _texture_smooth = smooth; }
    const std::optional<bool>& GetTextureSmoothRaw() const { return _texture_smooth; }

    // Compares tokens[index], as a command option in any language, with "on_camera", "lock_y",
    // "lock_xy", "2DView" and "3DView" in that order. While the current parser's auto_on_camera is
    // on the value is on_camera whatever the token said.
    static CameraWord ParseCameraRelationship(std::span<const std::wstring> tokens, int32_t index);

    // Only the camera relationship and same-z setting are compared.
    bool operator==(const CRenderable& other) const
    {
        return _camera_relationship == other._camera_relationship && _same_z_resolution == other._same_z_resolution;
    }

    RenderType _render_type_raw = RenderType::normal;
    CameraRelationship _camera_relationship = CameraRelationship::camera_default;
    // Set by the tile-map commands; kept, saved and compared, read by no drawing step.
    int32_t _same_z_resolution = 0;
    BlendMode blendMode;

private:
    std::optional<bool> _texture_smooth;
};

}  // namespace zav
