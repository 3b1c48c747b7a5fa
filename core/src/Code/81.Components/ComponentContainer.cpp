#include "Code/81.Components/ComponentContainer.h"

#include <algorithm>

namespace zav {

namespace {
// Reports a failed check under a text of its own, for conditions that cannot be written as the
// checked expression itself.
}  // namespace

CComponentContainer::CComponentContainer(const CComponentContainer& other) { CopyFrom(other); }

CComponentContainer& CComponentContainer::operator=(const CComponentContainer& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CComponentContainer::CopyFrom(const CComponentContainer& other)
{
    for (const CComponent* source : other._componentList) {
        std::unique_ptr<CComponent> copy = source->Clone();
        if (!copy)
            continue;  // a component that is never copied with a record
        copy->_container = nullptr;
        EmplaceComponent(std::move(copy));
    }
    _owner = other._owner;
}

CComponent* CComponentContainer::EmplaceComponent(std::unique_ptr<CComponent> component)
{
    if (!component) {
        CHECK_FAILED("component || component->_container == nullptr");
        return nullptr;
    }
    const std::type_index key(typeid(*component));
    CComponent* stored = component.get();
    stored->_container = this;
    auto found = _components.find(key);
    if (found == _components.end()) {
        _components.emplace(key, std::move(component));
        _componentList.push_back(stored);
    } else {
        std::replace(_componentList.begin(), _componentList.end(), found->second.get(), stored);
        found->second = std::move(component);  // destroys the old one
    }
    return stored;
}

bool CComponentContainer::RemoveComponentOfType(std::type_index type)
{
    const auto found = _components.find(type);
    if (found == _components.end())
        return false;
    std::erase(_componentList, found->second.get());
    _components.erase(found);
    return true;
}

void CComponentContainer::Update_First()
{
    for (CComponent* component : _componentList)
        component->Update_First();
}

void CComponentContainer::Update(double ms)
{
    for (CComponent* component : _componentList) {
        if (component->_container != this) {
            CHECK_FAILED("&(component->GetContainer()) == this");
            return;
        }
        const auto iter = _components.find(std::type_index(typeid(*component)));
        if (!((iter != _components.end()) && (iter->second.get() == component))) {
            CHECK_FAILED("(iter != _components.end()) && (iter->second.get() == component)");
            return;
        }
        component->Update(ms);
        component->UpdateInput();
    }
}

void CComponentContainer::Update_Last()
{
    for (CComponent* component : _componentList)
        component->Update_Last();
}

void CComponentContainer::Update_Fixed(double ms)
{
    for (CComponent* component : _componentList)
        component->Update_Fixed(ms);
}

void CComponentContainer::OnOwnerRunning()
{
    for (CComponent* component : _componentList)
        component->OnOwnerRunning();
}

void CComponentContainer::OnOwnerTerminated()
{
    for (CComponent* component : _componentList)
        component->OnOwnerTerminated();
}

}  // namespace zav
