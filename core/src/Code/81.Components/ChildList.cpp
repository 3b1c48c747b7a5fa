/*
 * Shares one deque between lists by copying only when a change would disturb another list or a
 * walk. Attach and Detach enter and remove a list's length in the store's views, and Resized moves
 * that entry after a change in place. Trimming trusts these counts, so each attached list's _size
 * must stay registered there.
 */
#include "Code/81.Components/ChildList.h"

#include <algorithm>
#include <utility>

namespace zav {

ChildList::ChildList(std::initializer_list<value_type> children)
{
    if (children.size() == 0)
        return;
    auto store = std::make_shared<Store>();
    store->entries.assign(children.begin(), children.end());
    Attach(std::move(store), children.size());
}

ChildList::ChildList(const ChildList& other) { Attach(other._store, other._size); }

// The registration in views moves along with the store, so the counts stay as they are.
ChildList::ChildList(ChildList&& other) noexcept : _store(std::move(other._store)), _size(other._size)
{
    other._size = 0;
}

ChildList& ChildList::operator=(const ChildList& other)
{
    if (this != &other) {
        // Detach can end entries, and other may live inside one of them, so its values are taken
        // first.
        std::shared_ptr<Store> store = other._store;
        const std::size_t size = other._size;
        Detach();
        Attach(std::move(store), size);
    }
    return *this;
}

ChildList& ChildList::operator=(ChildList&& other) noexcept
{
    if (this != &other) {
        Detach();
        _store = std::move(other._store);
        _size = other._size;
        other._size = 0;
    }
    return *this;
}

ChildList& ChildList::operator=(std::initializer_list<value_type> children) { return *this = ChildList(children); }

ChildList::~ChildList() { Detach(); }

bool ChildList::operator==(const ChildList& other) const
{
    return _size == other._size && std::equal(begin(), end(), other.begin());
}

bool ChildList::operator==(const std::vector<value_type>& other) const
{
    return _size == other.size() && std::equal(begin(), end(), other.begin());
}

void ChildList::push_back(value_type child)
{
    // Only a list that sees the store's end may append in place. With lists of 2 and 3 over 3
    // entries, the longer one appends directly; the shorter would take in the third entry, so it
    // copies first.
    if (!_store)
        Attach(std::make_shared<Store>(), 0);
    else if (_size != _store->entries.size())
        MakeOwnStore();
    _store->entries.push_back(std::move(child));
    Resized(_size + 1);
}

void ChildList::pop_back()
{
    if (_size == 0)
        return;
    if (!OwnsStore())
        MakeOwnStore();
    // Taken out first: the child's end may reach back into the scene.
    const value_type last = std::move(_store->entries.back());
    _store->entries.pop_back();
    Resized(_size - 1);
}

void ChildList::clear() { Detach(); }

void ChildList::remove(const value_type& child)
{
    remove_if([&child](const value_type& entry) { return entry == child; });
}

void ChildList::remove_if(const std::function<bool(const value_type&)>& predicate)
{
    // Without a match the store stays shared, and a list with no store stops here. The predicate
    // is asked again below, so its answers must not change between calls.
    if (std::none_of(begin(), end(), predicate))
        return;
    if (!OwnsStore())
        MakeOwnStore();
    std::erase_if(_store->entries, predicate);
    Resized(_store->entries.size());
}

void ChildList::Attach(std::shared_ptr<Store> store, std::size_t size)
{
    _store = std::move(store);
    _size = size;
    if (_store)
        ++_store->views[_size];
}

void ChildList::Detach() noexcept
{
    if (!_store)
        return;
    std::map<std::size_t, std::size_t>& views = _store->views;
    // Counts that reach zero are erased, because DropUnseen takes the last key as the longest live
    // length and OwnsStore counts the keys.
    if (const auto found = views.find(_size); found != views.end() && --found->second == 0)
        views.erase(found);
    // Held until the end, so no entry's end runs while the store is half changed.
    const std::shared_ptr<Store> store = std::move(_store);
    _size = 0;
    DropUnseen(*store);
}

void ChildList::DropUnseen(Store& store) noexcept
{
    if (store.walkers > 0)
        return;
    // Keys are sorted: views of 2 and 5 over 7 entries keep the first 5.
    const std::size_t seen = store.views.empty() ? 0 : store.views.rbegin()->first;
    if (seen < store.entries.size())
        store.entries.erase(store.entries.begin() + static_cast<std::ptrdiff_t>(seen), store.entries.end());
}

ChildList::Walk::~Walk()
{
    if (--_store.walkers == 0)
        DropUnseen(_store);
}

bool ChildList::OwnsStore() const
{
    // With one view and no walk, the store has been trimmed to this list's length, so its back is
    // this list's last entry.
    return _store && _store->walkers == 0 && _store->views.size() == 1 && _store->views.begin()->second == 1;
}

void ChildList::MakeOwnStore()
{
    auto own = std::make_shared<Store>();
    own->entries.assign(begin(), end());
    // Saved because Detach sets _size to 0.
    const std::size_t size = _size;
    Detach();
    Attach(std::move(own), size);
}

// Called after the entries have changed. Growing from 3 to 4 beside another list of 3 turns views
// {3: 2} into {3: 1, 4: 1}.
void ChildList::Resized(std::size_t size)
{
    std::map<std::size_t, std::size_t>& views = _store->views;
    if (const auto found = views.find(_size); found != views.end() && --found->second == 0)
        views.erase(found);
    _size = size;
    ++views[_size];
}

}  // namespace zav
