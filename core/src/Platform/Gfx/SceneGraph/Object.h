// A node of the scene graph: a translation, a rotation and a per-axis scaling under a parent.
// A node owns its children and the features (drawables, cameras) made on it; the scene is the
// root that owns every node.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "Platform/Gfx/SceneGraph/Feature.h"

namespace zav::Gfx::SceneGraph {

class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Object* parent() const { return _parent; }
    const std::vector<std::unique_ptr<Object>>& children() const { return _children; }

    // A new node with the identity transformation, owned by this one.
    Object& addChild();
    // Moves this node, with everything below it, under another parent, which takes ownership.
    // Refused (false, with an error line) for the scene itself and for a parent that lies in
    // this node's own subtree.
    bool setParent(Object& parent);

    const glm::vec3& translation() const { return _translation; }
    const glm::quat& rotation() const { return _rotation; }
    const glm::vec3& scaling() const { return _scaling; }
    Object& setTranslation(const glm::vec3& translation);
    Object& setRotation(const glm::quat& rotation);
    Object& setScaling(const glm::vec3& scaling);

    // Splits the matrix into translation, rotation and per-axis scaling. Shear is dropped; a
    // mirroring matrix (negative determinant) gets a negative x scaling, so that the rotation
    // stays a proper one and the parts recompose to the same matrix.
    Object& setTransformation(const glm::mat4& transformation);
    // translation x rotation x scaling.
    glm::mat4 transformation() const;
    // The product of the transformations from the scene down to this node.
    glm::mat4 absoluteTransformation() const;

    // Makes a feature T(*this, args...) owned by this node.
    template <typename T, typename... Args>
    T& addFeature(Args&&... args)
    {
        auto feature = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& result = *feature;
        _features.push_back(std::move(feature));
        return result;
    }

protected:
    Object();

private:
    bool isAncestorOf(const Object& other) const;

    Object* _parent = nullptr;
    glm::vec3 _translation{0.0f};
    glm::quat _rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 _scaling{1.0f};
    std::vector<std::unique_ptr<Feature>> _features;
    std::vector<std::unique_ptr<Object>> _children;
};

// The root of a scene graph.
class Scene : public Object {
public:
    Scene() = default;
};

}  // namespace zav::Gfx::SceneGraph
