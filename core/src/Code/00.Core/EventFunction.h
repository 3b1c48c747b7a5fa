// Deferred work for the core thread: what produced an entry decides how queue clears treat it.
#pragma once

#include <cstdint>

namespace zav {

enum class EventFunctionKind : int32_t {
    anonymous = 0,
    persistent = 1,
    backlog_jump = 2,
    dialog = 3,
    object = 4,
    reserved = 5,
    parse_event = 6,
    collision = 7,
    key_trigger = 8,
};

}  // namespace zav
