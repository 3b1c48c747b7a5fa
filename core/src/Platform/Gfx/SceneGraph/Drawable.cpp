/*
 * Keeps the group's list and each drawable's back pointer in step; both sides change together in
 * add and remove, and neither side owns the other.
 */
#include "Platform/Gfx/SceneGraph/Drawable.h"

#include <algorithm>

namespace zav::Gfx::SceneGraph {

Drawable::Drawable(Object& object, DrawableGroup* group) : Feature(object)
{
    if (group != nullptr)
        group->add(*this);
}

Drawable::~Drawable()
{
    if (_group != nullptr)
        _group->remove(*this);
}

DrawableGroup::~DrawableGroup()
{
    // Without this, a drawable that outlives the group would call remove on a destroyed object
    // from its own destructor.
    for (Drawable* drawable : _drawables)
        drawable->_group = nullptr;
}

DrawableGroup& DrawableGroup::add(Drawable& drawable)
{
    if (drawable._group == this)
        return *this;
    if (drawable._group != nullptr)
        drawable._group->remove(drawable);
    _drawables.push_back(&drawable);
    drawable._group = this;
    return *this;
}

DrawableGroup& DrawableGroup::remove(Drawable& drawable)
{
    if (drawable._group != this)
        return *this;
    // The check above guarantees that find succeeds, so erase never gets the end iterator.
    _drawables.erase(std::find(_drawables.begin(), _drawables.end(), &drawable));
    drawable._group = nullptr;
    return *this;
}

}  // namespace zav::Gfx::SceneGraph
