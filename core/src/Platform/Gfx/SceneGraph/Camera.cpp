/*
 * Derives the view from the camera node's place in the graph at each call, so moving the node
 * needs no update here.
 */
#include "Platform/Gfx/SceneGraph/Camera.h"

#include <glm/matrix.hpp>

#include "Platform/Gfx/SceneGraph/Object.h"

namespace zav::Gfx::SceneGraph {

Camera& Camera::setProjectionMatrix(const glm::mat4& projection)
{
    _projection = projection;
    return *this;
}

glm::mat4 Camera::cameraMatrix() const
{
    return glm::inverse(object().absoluteTransformation());
}

void Camera::draw(DrawableGroup& group)
{
    // Taken once for the whole group: a node moved during the loop cannot shift the view between
    // drawables.
    const glm::mat4 camera = cameraMatrix();
    // By index: a drawable may leave the group while drawing.
    for (std::size_t i = 0; i < group.size(); ++i) {
        Drawable& drawable = group[i];
        drawable.draw(camera * drawable.object().absoluteTransformation(), *this);
    }
}

}  // namespace zav::Gfx::SceneGraph
