// The common base of an object's components: each lives in one state record's container, which
// drives it through the per-frame passes and clones it when the record is copied for a new line.
#pragma once

#include <memory>

#include <pugixml.hpp>

namespace zav {

class CComponentContainer;

class CComponent {
public:
    CComponent() = default;
    virtual ~CComponent() = default;

    // An independent copy of the component's own state; it carries the source's `_container`
    // until a container takes it.
    virtual std::unique_ptr<CComponent> Clone() const = 0;
    virtual bool IsValid() const { return true; }
    // Appends this component's element to the record's "components" element.
    virtual void SaveToData(pugi::xml_node& /*components*/) const {}
    // The per-frame passes, which the container runs. A type that takes no part in a pass keeps the
    // default, which tells the container so: the container leaves the component out of that pass
    // from then on. An override therefore never calls these defaults.
    virtual void Update_First() { Skip(pass_first); }
    virtual void Update(double /*ms*/) { Skip(pass_update); }
    virtual void Update_Last() { Skip(pass_last); }
    virtual void Update_Fixed(double /*ms*/) { Skip(pass_fixed); }
    // Runs right after the same component's Update.
    virtual bool UpdateInput()
    {
        Skip(pass_input);
        return false;
    }
    // True while the component's passes would change nothing until the object is changed (which
    // wakes it): the object may then rest out of the passes.
    virtual bool Rests() const { return false; }
    // The object has left the passes: what they kept up to date is worked out on demand from now.
    virtual void OnRest() {}
    virtual void RenderDebug() {}
    virtual void OnOwnerRelease() {}
    virtual void OnOwnerRunning() {}
    virtual void OnOwnerTerminated() {}

    // Null, after a failed check, while the component belongs to no container.
    CComponentContainer* GetContainer() const;
    bool Is_InsideContainer() const { return _container != nullptr; }

protected:
    CComponent(const CComponent&) = default;
    CComponent& operator=(const CComponent&) = default;

    // Tells the owning object it changed (see NObj::Wake), for a change made without taking the
    // record for the line.
    void WakeOwner() const;

    // Set by the container that owns the component.
    CComponentContainer* _container = nullptr;

private:
    enum Pass : unsigned char { pass_first = 1, pass_update = 2, pass_last = 4, pass_fixed = 8, pass_input = 16 };

    void Skip(Pass pass);

    friend class CComponentContainer;
};

}  // namespace zav
