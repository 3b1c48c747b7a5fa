#include "Code/81.Components/ComponentContainer.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace zav {

std::size_t ComponentTypeKey(const std::type_info& type)
{
    static std::mutex guard;
    static std::unordered_map<std::type_index, std::size_t> keys;
    const std::lock_guard<std::mutex> lock(guard);
    return keys.try_emplace(std::type_index(type), keys.size()).first->second;
}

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
    const std::size_t key = ComponentTypeKey(typeid(*component));
    CComponent* stored = component.get();
    stored->_container = this;
    const std::size_t at = IndexOf(key);
    if (at == npos) {
        _keys.push_back(key);
        _owned.push_back(std::move(component));
        _componentList.push_back(stored);
    } else {
        _componentList[at] = stored;
        _owned[at] = std::move(component);  // destroys the old one
    }
    return stored;
}

bool CComponentContainer::RemoveAt(std::size_t at)
{
    if (at == npos)
        return false;
    const auto offset = static_cast<std::ptrdiff_t>(at);
    _keys.erase(_keys.begin() + offset);
    _componentList.erase(_componentList.begin() + offset);
    _owned.erase(_owned.begin() + offset);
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
