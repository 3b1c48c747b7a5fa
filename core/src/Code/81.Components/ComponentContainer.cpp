/*
 * Holds the components of one state record, at most one per type key, and runs them through the
 * per-frame passes. Three lists run in parallel: the slots with key and pass flags, the owning
 * pointers and the plain pointers the passes read; one index must name the same component in all
 * three. During a pass a component may decline further calls through Skip, and HasPassWork later
 * compares those flags with the passes seen to tell whether the object may rest. Copying clones
 * components and moving hands them over; both point them at their new container and start with
 * cleared flags.
 */
#include "Code/81.Components/ComponentContainer.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "Code/80.Obj/00/NObj.h"

namespace zav {

std::size_t ComponentTypeKey(const std::type_info& type)
{
    static std::mutex guard;
    static std::unordered_map<std::type_index, std::size_t> keys;
    const std::lock_guard<std::mutex> lock(guard);
    // The size is read before the insertion, so the first type asked for gets 0, the next new one
    // 1, and a known type keeps its number. The numbers depend on the order of asking, so they
    // hold for one run only and do not belong in a save.
    return keys.try_emplace(std::type_index(type), keys.size()).first->second;
}

CComponentContainer::CComponentContainer(const CComponentContainer& other) { CopyFrom(other); }

CComponentContainer& CComponentContainer::operator=(const CComponentContainer& other)
{
    // Copying onto itself would replace each component with its own clone and leave outside
    // pointers to the old ones dangling.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CComponentContainer::CComponentContainer(CComponentContainer&& other) noexcept { MoveFrom(other); }

CComponentContainer& CComponentContainer::operator=(CComponentContainer&& other) noexcept
{
    if (this != &other)
        MoveFrom(other);
    return *this;
}

void CComponentContainer::MoveFrom(CComponentContainer& other) noexcept
{
    if (_componentList.empty()) {
        // Taking the lists over whole bypasses Emplace, which otherwise does the waking, so it is
        // done here.
        if (_owner && !other._componentList.empty())
            _owner->Wake();
        _slots = std::move(other._slots);
        _owned = std::move(other._owned);
        _componentList = std::move(other._componentList);
        // What the passes learnt is forgotten, as in a copy.
        for (std::size_t at = 0; at < _slots.size(); ++at) {
            _slots[at].skipped = 0;
            _slots[at].seen = 0;
            _componentList[at]->_container = this;
        }
    } else {
        for (std::size_t at = 0; at < other._owned.size(); ++at)
            Emplace(std::move(other._owned[at]), other._slots[at].key);
    }
    // After the merging branch the source still lists plain pointers to components it no longer
    // owns. Clearing all three lists leaves it a consistent empty container.
    other._slots.clear();
    other._owned.clear();
    other._componentList.clear();
    _owner = other._owner;
}

// Merges instead of replacing everything: a component of the same type is exchanged, while types
// the source lacks stay in place.
void CComponentContainer::CopyFrom(const CComponentContainer& other)
{
    // Every object's records are copies: into an empty container the source's keys and sizes serve,
    // without a lookup or a regrowth per component.
    const bool empty = _componentList.empty();
    if (empty) {
        _slots.reserve(other._slots.size());
        _owned.reserve(other._owned.size());
        _componentList.reserve(other._componentList.size());
    }
    for (std::size_t at = 0; at < other._componentList.size(); ++at) {
        const CComponent* source = other._componentList[at];
        std::unique_ptr<CComponent> copy = source->Clone();
        if (!copy)
            continue;  // a component that is never copied with a record
        copy->_container = nullptr;
        const CComponent& made = *copy;
        // The source's key fits only if the clone has exactly the source's type; otherwise the key
        // is looked up from the clone itself.
        if (empty && typeid(made) == typeid(*source))
            Emplace(std::move(copy), other._slots[at].key);
        else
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
    const CComponent& stored = *component;
    // typeid on a reference gives the object's real class, so a component handed over as a base
    // pointer is still filed under its own type.
    return Emplace(std::move(component), ComponentTypeKey(typeid(stored)));
}

CComponent* CComponentContainer::Emplace(std::unique_ptr<CComponent> component, std::size_t key)
{
    if (_owner)
        _owner->Wake();
    CComponent* stored = component.get();
    stored->_container = this;
    const std::size_t at = IndexOf(key);
    // A new type goes to the end; a known one is replaced at its index, which keeps the order of
    // the passes. The plain pointer is switched before the old component is destroyed, so the list
    // never names a dead one.
    if (at == npos) {
        _slots.push_back({key, 0, 0});
        _owned.push_back(std::move(component));
        _componentList.push_back(stored);
    } else {
        _componentList[at] = stored;
        _slots[at].skipped = 0;
        _slots[at].seen = 0;
        _owned[at] = std::move(component);  // destroys the old one
    }
    return stored;
}

bool CComponentContainer::RemoveAt(std::size_t at)
{
    // A lookup without a result ends here, without waking the owner, since nothing changes.
    if (at == npos)
        return false;
    if (_owner)
        _owner->Wake();
    const auto offset = static_cast<std::ptrdiff_t>(at);
    _slots.erase(_slots.begin() + offset);
    _componentList.erase(_componentList.begin() + offset);
    // The component is destroyed last, when neither of the other lists names it any more.
    _owned.erase(_owned.begin() + offset);
    return true;
}

void CComponentContainer::Skip(const CComponent& component, unsigned char pass)
{
    for (std::size_t at = 0; at < _componentList.size(); ++at)
        if (_componentList[at] == &component)
            _slots[at].skipped |= pass;
}

// By index: a component's pass may add or remove components.
void CComponentContainer::Update_First()
{
    for (std::size_t at = 0; at < _componentList.size(); ++at) {
        // Marked before the call, because the component may change the list and the index could
        // then name another one.
        _slots[at].seen |= CComponent::pass_first;
        if (!(_slots[at].skipped & CComponent::pass_first))
            _componentList[at]->Update_First();
    }
}

void CComponentContainer::Update(double ms)
{
    constexpr unsigned char both = CComponent::pass_update | CComponent::pass_input;
    for (std::size_t at = 0; at < _componentList.size(); ++at) {
        _slots[at].seen |= both;
        // Update and input share one visit, so a component is passed over only when it has
        // declined both.
        if ((_slots[at].skipped & both) == both)
            continue;
        CComponent* component = _componentList[at];
        if (component->_container != this) {
            CHECK_FAILED("&(component->GetContainer()) == this");
            return;
        }
        if (!(_slots[at].skipped & CComponent::pass_update))
            component->Update(ms);
        // Update may have removed or replaced this very component. The address is compared,
        // without touching the object, before its input step runs.
        if (at < _componentList.size() && _componentList[at] == component &&
            !(_slots[at].skipped & CComponent::pass_input))
            component->UpdateInput();
    }
}

void CComponentContainer::Update_Last()
{
    for (std::size_t at = 0; at < _componentList.size(); ++at) {
        _slots[at].seen |= CComponent::pass_last;
        if (!(_slots[at].skipped & CComponent::pass_last))
            _componentList[at]->Update_Last();
    }
}

void CComponentContainer::Update_Fixed(double ms)
{
    for (std::size_t at = 0; at < _componentList.size(); ++at) {
        _slots[at].seen |= CComponent::pass_fixed;
        if (!(_slots[at].skipped & CComponent::pass_fixed))
            _componentList[at]->Update_Fixed(ms);
    }
}

void CComponentContainer::OnOwnerRunning()
{
    // Walks the list directly, unlike the passes, so a handler called here must not add or remove
    // components.
    for (CComponent* component : _componentList)
        component->OnOwnerRunning();
}

void CComponentContainer::OnOwnerTerminated()
{
    for (CComponent* component : _componentList)
        component->OnOwnerTerminated();
}

}  // namespace zav

namespace zav {

bool CComponentContainer::HasPassWork() const
{
    for (std::size_t at = 0; at < _componentList.size(); ++at) {
        const Slot& slot = _slots[at];
        // Left out means that each pass seen so far was declined: seen 22 (update, last, input)
        // with skipped 22 qualifies, with skipped 4 it does not. A slot not yet seen has 0 in both
        // and would match too, hence the first test.
        const bool leftOut = slot.seen != 0 && (slot.skipped & slot.seen) == slot.seen;
        if (!leftOut && !_componentList[at]->Rests())
            return true;
    }
    return false;
}

void CComponentContainer::OnRest()
{
    // Reaches components that declined the passes as well, since the flags are not consulted.
    for (CComponent* component : _componentList)
        component->OnRest();
}

}  // namespace zav
