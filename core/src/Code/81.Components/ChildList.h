// The child list of one scene-tree node record. The records that successive script lines keep of a
// node share one store: each record sees the first entries of it, and a child added through a record
// that sees the whole store goes into the store, so a line that adds one child costs one entry, not a
// copy of the list. Any other change gives the record a store of its own first. An entry lives as
// long as some record sees it, and adding never moves entries, so a list being walked stays valid.
// While ForEach walks a store, changes other than adding give the changing list a store of its own.
// Core thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace zav {

class NObj;

class ChildList {
    struct Store {
        std::deque<std::shared_ptr<NObj>> entries;
        // How many lists see each length. The entries past the longest are dropped at once.
        std::map<std::size_t, std::size_t> views;
        // Walks under way: the entries stay where they are until the last one ends.
        int walkers = 0;
    };

public:
    using value_type = std::shared_ptr<NObj>;

    // By position, so entries added to the store during a walk leave it valid.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::shared_ptr<NObj>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return _store->entries[_at]; }
        pointer operator->() const { return &_store->entries[_at]; }
        const_iterator& operator++()
        {
            ++_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator old = *this;
            ++_at;
            return old;
        }
        bool operator==(const const_iterator& other) const { return _at == other._at && _store == other._store; }
        difference_type operator-(const const_iterator& other) const
        {
            return static_cast<difference_type>(_at) - static_cast<difference_type>(other._at);
        }

    private:
        friend class ChildList;
        const_iterator(const Store* store, std::size_t at) : _store(store), _at(at) {}
        const Store* _store = nullptr;
        std::size_t _at = 0;
    };
    using iterator = const_iterator;

    ChildList() = default;
    ChildList(std::initializer_list<value_type> children);
    // Shares the other's store.
    ChildList(const ChildList& other);
    ChildList(ChildList&& other) noexcept;
    ChildList& operator=(const ChildList& other);
    ChildList& operator=(ChildList&& other) noexcept;
    ChildList& operator=(std::initializer_list<value_type> children);
    ~ChildList();

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    const value_type& operator[](std::size_t at) const { return _store->entries[at]; }
    const value_type& front() const { return (*this)[0]; }
    const value_type& back() const { return (*this)[_size - 1]; }
    const_iterator begin() const { return {_store.get(), 0}; }
    const_iterator end() const { return {_store.get(), _size}; }
    // A copy of the entries, for code that keeps them while the list may change.
    operator std::vector<value_type>() const
    {
        if (!_store)
            return {};
        return {_store->entries.begin(), _store->entries.begin() + static_cast<std::ptrdiff_t>(_size)};
    }
    // Calls fn with each entry the list sees now, in order and in place: entries added meanwhile
    // are not visited, and one that goes from the list meanwhile is still visited.
    template <typename Fn>
    void ForEach(Fn&& fn) const
    {
        if (!_store || _size == 0)
            return;
        const std::shared_ptr<Store> store = _store;
        const std::size_t size = _size;
        const Walk walk(*store);
        for (std::size_t at = 0; at < size; ++at)
            fn(store->entries[at]);
    }
    bool operator==(const ChildList& other) const;
    bool operator==(const std::vector<value_type>& other) const;

    void push_back(value_type child);
    // The last entry goes; nothing on an empty list.
    void pop_back();
    void clear();
    // Drops every entry equal to child.
    void remove(const value_type& child);
    // Drops the entries the predicate accepts, keeping the others' order.
    void remove_if(const std::function<bool(const value_type&)>& predicate);

private:
    // Holds the store's entries in place for a walk; the last walk drops what no list sees.
    class Walk {
    public:
        explicit Walk(Store& store) : _store(store) { ++_store.walkers; }
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        Store& _store;
    };

    // Drops the entries past the longest list that sees the store, unless a walk is under way.
    static void DropUnseen(Store& store) noexcept;
    void Attach(std::shared_ptr<Store> store, std::size_t size);
    // Lets go of the store; what no list sees any more goes with it.
    void Detach() noexcept;
    // True when no other list sees this store.
    bool OwnsStore() const;
    // A store of its own, holding the entries it sees.
    void MakeOwnStore();
    void Resized(std::size_t size);

    std::shared_ptr<Store> _store;
    std::size_t _size = 0;
};

}  // namespace zav
