// Something attached to a scene-graph node: a drawable or a camera. Features made with
// Object::addFeature belong to their node; others must not outlive it.
#pragma once

namespace zav::Gfx::SceneGraph {

class Object;

class Feature {
public:
    explicit Feature(Object& object) : _object(&object) {}
    virtual ~Feature() = default;
    Feature(const Feature&) = delete;
    Feature& operator=(const Feature&) = delete;

    Object& object() const { return *_object; }

private:
    Object* _object;
};

}  // namespace zav::Gfx::SceneGraph
