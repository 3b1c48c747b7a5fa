/*
 * Create claims one process-wide flag and hands back a Handle whose destructor gives it up, so the
 * lock lasts as long as the Handle it was last moved into.
 */
#include "Code/88.Managers/ObjMgr/LocationLock.h"

#include <atomic>

#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// Core thread only; the flag is atomic so that a try is one well-defined step.
std::atomic<bool> g_held{false};
std::wstring g_location;

}  // namespace

LocationLock::Handle::Handle(Handle&& other) noexcept : _owns(other._owns) { other._owns = false; }

LocationLock::Handle& LocationLock::Handle::operator=(Handle&& other) noexcept
{
    // Without this test a self-move would release the lock and leave the handle owning nothing.
    if (this != &other) {
        Release();
        _owns = other._owns;
        other._owns = false;
    }
    return *this;
}

LocationLock::Handle::~Handle() { Release(); }

void LocationLock::Handle::Release()
{
    // A moved-from handle stops here, so it cannot free a lock that another handle now holds.
    if (!_owns)
        return;
    _owns = false;
    g_location.clear();
    g_held.store(false);
}

std::optional<LocationLock::Handle> LocationLock::Create(const std::wstring& location)
{
    if (location.empty())
        CHECK(!location.empty());
    bool expected = false;
    // A failed exchange changes only expected, so g_location still names the holder for the
    // message.
    if (!g_held.compare_exchange_strong(expected, true)) {
        CLogMgr::Log(CLogMgr::error,
                     fmt::format(L"Could not acquire lock for location: '{}'. possbly already locked at : '{}'",
                                 location, g_location));
        return std::nullopt;
    }
    g_location = location;
    Handle handle;
    handle._owns = true;
    // The move disowns the local handle, so its destruction on return leaves the lock held.
    return std::optional<Handle>(std::move(handle));
}

bool LocationLock::IsFree() { return !g_held.load(); }

std::wstring LocationLock::GetLocation() { return g_location; }

}  // namespace zav
