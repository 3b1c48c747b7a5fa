// The object manager's guard against re-entry: one process-wide lock that is only ever tried, never
// waited for, and that remembers where its holder took it. A second try fails even on the holder's
// own thread, which is exactly the case it exists for, so it is a flag and not a std::mutex.
#pragma once

#include <optional>
#include <string>

namespace zav {

class LocationLock {
public:
    // Owns the lock until it goes; frees the flag and the remembered location on every exit path.
    class Handle {
    public:
        Handle(Handle&& other) noexcept;
        Handle& operator=(Handle&& other) noexcept;
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        ~Handle();

    private:
        Handle() = default;
        void Release();
        bool _owns = false;

        friend class LocationLock;
    };

    // Nothing, after an error entry naming both locations, while the lock is held.
    static std::optional<Handle> Create(const std::wstring& location);
    static bool IsFree();
    // Empty while nobody holds the lock.
    static std::wstring GetLocation();
};

}  // namespace zav
