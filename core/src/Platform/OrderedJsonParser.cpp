#include "Platform/OrderedJsonParser.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zav {

namespace {

using Json = nlohmann::ordered_json;

// Objects up to this many keys find a repeated key by a scan; past it by an index of hashes.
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
        const std::size_t hash = std::hash<std::string>{}(name);
        if (members.size() < kScannedKeys) {
            for (auto& member : members)
                if (member.first == name)
                    return at(member.second);
        } else {
            if (open.keys.empty())
                for (std::size_t i = 0; i < members.size(); ++i)
                    open.keys.emplace(std::hash<std::string>{}(members[i].first), i);
            const auto [first, last] = open.keys.equal_range(hash);
            for (auto it = first; it != last; ++it)
                if (members[it->second].first == name)
                    return at(members[it->second].second);
        }
        members.emplace_back(std::move(name), nullptr);
        if (!open.keys.empty())
            open.keys.emplace(hash, members.size() - 1);
        return at(members.back().second);
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    struct Open {
        Json* value;
        // Hash of a key to its place; filled once the object outgrows a scan.
        std::unordered_multimap<std::size_t, std::size_t> keys;
    };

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
