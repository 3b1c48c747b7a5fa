// The components of one state record, at most one per type. Passes and saves visit them in the order
// they were added; a replacement keeps the place of the component it replaces.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "Code/81.Components/Component.h"
#include "Code/90.Utility/Check.h"

namespace zav {

class NObj;

class CComponentContainer {
public:
    using ComponentMap = std::unordered_map<std::type_index, std::unique_ptr<CComponent>>;

    CComponentContainer() = default;
    // Clones every component of the source, in its order, and takes its owner.
    CComponentContainer(const CComponentContainer& other);
    // As the copy, into this container: types the source lacks stay.
    CComponentContainer& operator=(const CComponentContainer& other);
    virtual ~CComponentContainer() = default;

    // Stores the component under its dynamic type, replacing (and destroying) one of the same type.
    // Null, after a failed check, for a null component.
    CComponent* EmplaceComponent(std::unique_ptr<CComponent> component);

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args)
    {
        return static_cast<T&>(*EmplaceComponent(std::make_unique<T>(std::forward<Args>(args)...)));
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
        const auto found = _components.find(std::type_index(typeid(T)));
        return found == _components.end() ? nullptr : static_cast<T*>(found->second.get());
    }

    // Destroys the component of the type; false when there is none.
    template <typename T>
    bool RemoveComponent()
    {
        return RemoveComponentOfType(std::type_index(typeid(T)));
    }

    template <typename T>
    bool HasComponent() const
    {
        return _components.count(std::type_index(typeid(T))) != 0;
    }

    const ComponentMap& GetComponents() const { return _components; }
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

private:
    void CopyFrom(const CComponentContainer& other);
    bool RemoveComponentOfType(std::type_index type);

    NObj* _owner = nullptr;
    ComponentMap _components;
    std::vector<CComponent*> _componentList;
};

}  // namespace zav
