// The name of a GL or OpenAL object, held by the one object that owns it. A move hands the name
// over and leaves 0 behind; the owner deletes it only while the API's context is current, since
// the names go with their context.
#pragma once

#include <type_traits>
#include <utility>

namespace zav {

// HasCurrent: bool(); Delete: void(Id) or a glDelete*-style void(count, const Id*).
template <typename Id, auto HasCurrent, auto Delete>
class OwnedName {
public:
    OwnedName() = default;
    explicit OwnedName(Id id) : _id(id) {}
    // A new name from a glGen*-style call (count, Id*).
    template <typename Generate>
    static OwnedName generate(Generate generateNames)
    {
        Id id = 0;
        generateNames(1, &id);
        return OwnedName(id);
    }

    ~OwnedName() { reset(); }
    OwnedName(OwnedName&& other) noexcept : _id(std::exchange(other._id, 0)) {}
    OwnedName& operator=(OwnedName&& other) noexcept
    {
        if (this != &other) {
            reset();
            _id = std::exchange(other._id, 0);
        }
        return *this;
    }
    OwnedName(const OwnedName&) = delete;
    OwnedName& operator=(const OwnedName&) = delete;

    operator Id() const { return _id; }

    void reset()
    {
        if (_id != 0 && HasCurrent()) {
            if constexpr (std::is_invocable_v<decltype(Delete), Id>)
                Delete(_id);
            else
                Delete(1, &_id);
        }
        _id = 0;
    }

private:
    Id _id = 0;
};

}  // namespace zav
