/*
 * Maintains a tree in which parents own their children and children point back with raw pointers.
 * Each node stores translation, rotation and scaling separately; matrices are composed on request
 * and never cached, so a change to a parent shows in its descendants at the next query.
 */
#include "Platform/Gfx/SceneGraph/Object.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "Platform/Console.h"

namespace zav::Gfx::SceneGraph {

Object::Object() = default;

Object::~Object()
{
    // Features first: drawables leave their groups while their node still exists.
    _features.clear();
    _children.clear();
}

Object& Object::addChild()
{
    // The constructor is protected, which std::make_unique could not reach.
    std::unique_ptr<Object> child(new Object());
    child->_parent = this;
    _children.push_back(std::move(child));
    return *_children.back();
}

bool Object::isAncestorOf(const Object& other) const
{
    // The walk starts at the other node itself, so a node counts as its own ancestor and cannot
    // become its own parent.
    for (const Object* node = &other; node != nullptr; node = node->_parent)
        if (node == this)
            return true;
    return false;
}

bool Object::setParent(Object& parent)
{
    if (_parent == nullptr || isAncestorOf(parent)) {
        Console::Error() << "Gfx::SceneGraph::Object::setParent(): refused, the node is a scene or the new parent lies below it";
        return false;
    }
    if (_parent == &parent)
        return true;
    auto& siblings = _parent->_children;
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [this](const std::unique_ptr<Object>& child) { return child.get() == this; });
    // Ownership is taken out before the erase, which would otherwise destroy this node and its
    // subtree.
    std::unique_ptr<Object> self = std::move(*found);
    siblings.erase(found);
    _parent = &parent;
    parent._children.push_back(std::move(self));
    return true;
}

Object& Object::setTranslation(const glm::vec3& translation)
{
    _translation = translation;
    return *this;
}

Object& Object::setRotation(const glm::quat& rotation)
{
    _rotation = rotation;
    return *this;
}

Object& Object::setScaling(const glm::vec3& scaling)
{
    _scaling = scaling;
    return *this;
}

Object& Object::setTransformation(const glm::mat4& transformation)
{
    _translation = glm::vec3(transformation[3]);

    const glm::mat3 linear(transformation);
    glm::vec3 scaling(glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2]));
    // Column lengths are never negative, so a mirror shows only in the determinant. For diag(1, 1,
    // -1) the scaling becomes (-1, 1, 1) and the rotation a half turn about y.
    if (glm::determinant(linear) < 0.0f)
        scaling.x = -scaling.x;
    _scaling = scaling;

    // The columns without their scaling, made orthonormal (this drops any shear). A zero
    // scaling leaves no direction; its axis is taken as it is in the identity.
    glm::vec3 axes[3];
    for (int i = 0; i != 3; ++i)
        axes[i] = scaling[i] != 0.0f ? linear[i] / scaling[i] : glm::vec3(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f);
    const glm::vec3 x = glm::normalize(axes[0]);
    glm::vec3 y = axes[1] - glm::dot(axes[1], x) * x;
    // If the second axis is parallel to x, nothing is left of it after the projection, and a
    // perpendicular is built from the third axis instead.
    y = glm::length(y) > 0.0f ? glm::normalize(y) : glm::normalize(glm::cross(axes[2], x));
    const glm::vec3 z = glm::cross(x, y);
    _rotation = glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
    return *this;
}

glm::mat4 Object::transformation() const
{
    glm::mat4 result = glm::mat4_cast(_rotation);
    // Scaling the columns equals multiplying by a scaling matrix on the right, so scaling applies
    // before rotation.
    result[0] *= _scaling.x;
    result[1] *= _scaling.y;
    result[2] *= _scaling.z;
    result[3] = glm::vec4(_translation, 1.0f);
    return result;
}

glm::mat4 Object::absoluteTransformation() const
{
    glm::mat4 result = transformation();
    // Each ancestor multiplies from the left, so the node's own transformation applies first. A
    // child at x = 1 under a parent at x = 5 with scaling 2 ends up at x = 7.
    for (const Object* node = _parent; node != nullptr; node = node->_parent)
        result = node->transformation() * result;
    return result;
}

}  // namespace zav::Gfx::SceneGraph
