// A camera on a scene-graph node: a projection, and a camera matrix that is the inverse of the
// node's absolute transformation. It draws groups of drawables.
#pragma once

#include <glm/mat4x4.hpp>

#include "Platform/Gfx/SceneGraph/Drawable.h"
#include "Platform/Gfx/SceneGraph/Feature.h"

namespace zav::Gfx::SceneGraph {

class Camera : public Feature {
public:
    explicit Camera(Object& object) : Feature(object) {}

    const glm::mat4& projectionMatrix() const { return _projection; }
    // Taken as given: there is no aspect-ratio correction.
    Camera& setProjectionMatrix(const glm::mat4& projection);

    glm::mat4 cameraMatrix() const;

    // Calls draw on each drawable of the group in the group's order, with the camera matrix
    // times the drawable's node's absolute transformation.
    void draw(DrawableGroup& group);

private:
    glm::mat4 _projection{1.0f};
};

}  // namespace zav::Gfx::SceneGraph
