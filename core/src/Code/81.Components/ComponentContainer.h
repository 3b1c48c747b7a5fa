// The components of one state record, at most one per type. Passes and saves visit them in the order
// they were added; a replacement keeps the place of the component it replaces.
#pragma once

#include <cstddef>
#include <memory>
#include <typeinfo>
#include <vector>

#include "Code/81.Components/Component.h"
#include "Code/90.Utility/Check.h"

namespace zav {

class NObj;

// A small number per component type, equal in every library of the process. Lookups compare these
// instead of hashing the type's name, which showed in every pass over many objects.
std::size_t ComponentTypeKey(const std::type_info& type);

template <typename T>
std::size_t ComponentTypeKeyOf()
{
    static const std::size_t key = ComponentTypeKey(typeid(T));
    return key;
}

class CComponentContainer {
public:
    CComponentContainer() = default;
    // Clones every component of the source, in its order, and takes its owner.
    CComponentContainer(const CComponentContainer& other);
    // As the copy, into this container: types the source lacks stay.
    CComponentContainer& operator=(const CComponentContainer& other);
    // As the copies, handing the source's components over instead of cloning them; the source is
    // left empty. Records are built and then stored, so each move saved a clone of every component.
    CComponentContainer(CComponentContainer&& other) noexcept;
    CComponentContainer& operator=(CComponentContainer&& other) noexcept;
    virtual ~CComponentContainer() = default;

    // Stores the component under its dynamic type, replacing (and destroying) one of the same type.
    // Null, after a failed check, for a null component.
    CComponent* EmplaceComponent(std::unique_ptr<CComponent> component);

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args)
    {
        return static_cast<T&>(*Emplace(std::make_unique<T>(std::forward<Args>(args)...), ComponentTypeKeyOf<T>()));
    }

    // A missing type fails the check and hands out a default instance that belongs to no record:
    // reads see defaults and writes go nowhere. New code asks TryGetComponent.
    template <typename T>
    T& GetComponent()
    {
        if (T* found = TryGetComponent<T>())
            return *found;
        CHECK(false);
        static T fallback;
        fallback = T();
        return fallback;
    }

    // Null when the type is missing.
    template <typename T>
    T* TryGetComponent() const
    {
        const std::size_t at = IndexOf(ComponentTypeKeyOf<T>());
        return at == npos ? nullptr : static_cast<T*>(_componentList[at]);
    }

    // Destroys the component of the type; false when there is none.
    template <typename T>
    bool RemoveComponent()
    {
        return RemoveAt(IndexOf(ComponentTypeKeyOf<T>()));
    }

    template <typename T>
    bool HasComponent() const
    {
        return IndexOf(ComponentTypeKeyOf<T>()) != npos;
    }

    // Room for this many components in all, so a record built one component at a time grows once
    // and keeps no spare room in every copy it is the source of.
    void ReserveComponents(std::size_t count)
    {
        _slots.reserve(count);
        _owned.reserve(count);
        _componentList.reserve(count);
    }

    // The components in visiting order.
    const std::vector<CComponent*>& GetComponentList() const { return _componentList; }

    NObj* GetOwnerObj() const { return _owner; }
    void SetOwnerObj(NObj* owner) { _owner = owner; }

    void Update_First();
    // Each component's Update and at once its UpdateInput; a component that is not this
    // container's own stops the pass.
    void Update(double ms);
    void Update_Last();
    void Update_Fixed(double ms);
    void OnOwnerRunning();
    void OnOwnerTerminated();
    // Whether any component may have something to do: one not resting that has not yet been
    // reached by a pass, or that did not leave out every pass that reached it.
    bool HasPassWork() const;
    void OnRest();

private:
    friend class CComponent;

    // The component's type keeps the default of the pass: the passes leave it out from now on.
    void Skip(const CComponent& component, unsigned char pass);
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    void CopyFrom(const CComponentContainer& other);
    void MoveFrom(CComponentContainer& other) noexcept;
    // EmplaceComponent of a component that is there, with its type's key already known.
    CComponent* Emplace(std::unique_ptr<CComponent> component, std::size_t key);
    std::size_t IndexOf(std::size_t key) const
    {
        for (std::size_t at = 0; at < _slots.size(); ++at)
            if (_slots[at].key == key)
                return at;
        return npos;
    }
    bool RemoveAt(std::size_t at);

    NObj* _owner = nullptr;
    // Each component's type key and the passes that leave it out, side by side: a pass reads these
    // first and touches no component it leaves out.
    struct Slot {
        std::size_t key;
        unsigned char skipped;
        // The passes that have reached the component: a pass that never ran teaches nothing.
        unsigned char seen = 0;
    };
    // Three lists in visiting order: the slots, the owned components and their pointers.
    std::vector<Slot> _slots;
    std::vector<std::unique_ptr<CComponent>> _owned;
    std::vector<CComponent*> _componentList;
};

}  // namespace zav
