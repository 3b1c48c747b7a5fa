// A value kept per screen space: one entry per screen-space name, and a default used while no screen
// space is current.
#pragma once

#include <string>
#include <unordered_map>

namespace zav {

// The current screen space's name, empty while there is none (SysVars::GetCurrentScreenspaceName).
std::wstring CurrentScreenspaceNameForValue();

template <typename T>
class ScreenspaceType {
public:
    ScreenspaceType() = default;
    explicit ScreenspaceType(T defaultValue) : _default(std::move(defaultValue)) {}

    // The current screen space's entry, created with T's zero value (not the default) when missing;
    // the default while no screen space is current.
    T& value()
    {
        const std::wstring name = CurrentScreenspaceNameForValue();
        if (name.empty())
            return _default;
        return _map.try_emplace(name, T{}).first->second;
    }

    // The current screen space's entry without creating it: null when missing; the default while
    // no screen space is current.
    const T* find() const
    {
        const std::wstring name = CurrentScreenspaceNameForValue();
        if (name.empty())
            return &_default;
        const auto found = _map.find(name);
        return found == _map.end() ? nullptr : &found->second;
    }

    std::unordered_map<std::wstring, T>& map() { return _map; }
    const std::unordered_map<std::wstring, T>& map() const { return _map; }
    T& defaultValue() { return _default; }
    const T& defaultValue() const { return _default; }

private:
    std::unordered_map<std::wstring, T> _map;
    T _default{};
};

}  // namespace zav
