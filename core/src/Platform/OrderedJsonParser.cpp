#include "Platform/OrderedJsonParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zav {

namespace {

using Json = nlohmann::ordered_json;

// Objects up to this many keys find a repeated key by a scan; past it by a table of hashes.
constexpr std::size_t kScannedKeys = 16;

// Builds the document from the parser's events, as nlohmann's own builder does but for the lookup.
class Builder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit Builder(Json& root) : _root(root) {}

    bool null() { return put(nullptr) != nullptr; }
    bool boolean(bool value) { return put(value) != nullptr; }
    bool number_integer(number_integer_t value) { return put(value) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return put(value) != nullptr; }
    bool number_float(number_float_t value, const string_t&) { return put(value) != nullptr; }
    bool string(string_t& value) { return put(std::move(value)) != nullptr; }
    bool binary(binary_t& value) { return put(std::move(value)) != nullptr; }

    bool start_object(std::size_t)
    {
        _open.push_back({put(Json::value_t::object), {}});
        return true;
    }
    bool start_array(std::size_t)
    {
        _open.push_back({put(Json::value_t::array), {}});
        return true;
    }
    bool end_object()
    {
        _open.pop_back();
        return true;
    }
    bool end_array()
    {
        _open.pop_back();
        return true;
    }

    bool key(string_t& name)
    {
        Open& open = _open.back();
        // The map's own lookups scan; its vector is read by place.
        auto& members = static_cast<Json::object_t::Container&>(open.value->get_ref<Json::object_t&>());
        if (members.size() < kScannedKeys) {
            for (auto& member : members)
                if (member.first == name)
                    return at(member.second);
            members.emplace_back(std::move(name), nullptr);
            return at(members.back().second);
        }
        const std::size_t hash = std::hash<std::string>{}(name);
        if ((members.size() + 1) * 2 > open.slots.size())
            Rehash(open, members);
        const std::size_t slot = Probe(open, members, name, hash);
        if (open.slots[slot] != 0)
            return at(members[Place(open.slots[slot])].second);
        open.slots[slot] = Tag(hash) | (members.size() + 1);
        members.emplace_back(std::move(name), nullptr);
        return at(members.back().second);
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    using Members = Json::object_t::Container;

    struct Open {
        Json* value;
        // Once the object outgrows a scan, an open-addressed table of its keys: the high half of a
        // slot holds the key's hash, the low half its place plus one; 0 is empty.
        std::vector<std::uint64_t> slots;
    };

    static std::uint64_t Tag(std::size_t hash) { return static_cast<std::uint64_t>(hash) & ~0xFFFFFFFFull; }
    static std::size_t Place(std::uint64_t slot) { return static_cast<std::size_t>(slot & 0xFFFFFFFFull) - 1; }

    // The slot holding the key, or the empty one where it belongs.
    static std::size_t Probe(const Open& open, const Members& members, const std::string& name, std::size_t hash)
    {
        const std::size_t mask = open.slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = open.slots[i];
            if (slot == 0 || ((slot & ~0xFFFFFFFFull) == Tag(hash) && members[Place(slot)].first == name))
                return i;
        }
    }

    // Twice the slots (at least 64), every key placed again.
    static void Rehash(Open& open, const Members& members)
    {
        open.slots.assign(std::max<std::size_t>(64, open.slots.size() * 2), 0);
        for (std::size_t place = 0; place < members.size(); ++place) {
            const std::size_t hash = std::hash<std::string>{}(members[place].first);
            open.slots[Probe(open, members, members[place].first, hash)] = Tag(hash) | (place + 1);
        }
    }

    bool at(Json& element)
    {
        _element = &element;
        return true;
    }

    // The value's place: the root, the end of the open array, or the open object's latest key. A
    // container stays put while a value nested in it is open, so the pointers hold.
    template <typename Value>
    Json* put(Value&& value)
    {
        if (_open.empty()) {
            _root = Json(std::forward<Value>(value));
            return &_root;
        }
        Json& parent = *_open.back().value;
        if (parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        *_element = Json(std::forward<Value>(value));
        return _element;
    }

    Json& _root;
    std::vector<Open> _open;
    Json* _element = nullptr;
};

}  // namespace

nlohmann::ordered_json OrderedJsonParser::Parse(std::string_view text)
{
    Json root;
    Builder builder(root);
    Json::sax_parse(text.begin(), text.end(), &builder);
    return root;
}

}  // namespace zav
