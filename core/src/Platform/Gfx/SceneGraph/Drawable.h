// Drawables and the groups a camera draws. A group keeps its drawables in the order they joined;
// a drawable leaves its group when destroyed, and a destroyed group lets its drawables go.
#pragma once

#include <cstddef>
#include <vector>

#include <glm/mat4x4.hpp>

#include "Platform/Gfx/SceneGraph/Feature.h"

namespace zav::Gfx::SceneGraph {

class Camera;
class DrawableGroup;

class Drawable : public Feature {
public:
    // Joins the group when one is given.
    explicit Drawable(Object& object, DrawableGroup* group = nullptr);
    ~Drawable() override;

    DrawableGroup* group() const { return _group; }

    // transformationMatrix is the camera matrix times the node's absolute transformation.
    virtual void draw(const glm::mat4& transformationMatrix, Camera& camera) = 0;

private:
    friend class DrawableGroup;
    DrawableGroup* _group = nullptr;
};

class DrawableGroup {
public:
    DrawableGroup() = default;
    ~DrawableGroup();
    DrawableGroup(const DrawableGroup&) = delete;
    DrawableGroup& operator=(const DrawableGroup&) = delete;

    // Appends the drawable, taking it out of any group it was in.
    DrawableGroup& add(Drawable& drawable);
    DrawableGroup& remove(Drawable& drawable);

    std::size_t size() const { return _drawables.size(); }
    Drawable& operator[](std::size_t index) const { return *_drawables[index]; }

private:
    std::vector<Drawable*> _drawables;
};

}  // namespace zav::Gfx::SceneGraph
