// Deferred work for the core thread: what produced an entry decides how queue clears treat it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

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

// How a push treats an entry of the same kind and id that is already queued. Kinds 0 and 1 always
// append; so does any value above 3.
enum class EventFunctionPushMode : uint8_t {
    unique_id = 0,        // the queued entry takes the new callable; nothing is appended
    delete_original = 1,  // the queued entry is erased, the new one appended
    append = 2,
    compulsory = 3,  // appended, and no clear drops it
};

class EventFunction {
public:
    using Function = std::function<void()>;

    // One constructor per kind; the id is compared exactly, case included.
    static EventFunction Anonymous(Function function)
    {
        return {EventFunctionKind::anonymous, {}, std::move(function)};
    }
    static EventFunction Persistent(std::wstring id, Function function)
    {
        return {EventFunctionKind::persistent, std::move(id), std::move(function)};
    }
    static EventFunction BacklogJump(std::wstring id, Function function)
    {
        return {EventFunctionKind::backlog_jump, std::move(id), std::move(function)};
    }
    static EventFunction Dialog(Function function)
    {
        return {EventFunctionKind::dialog, L"NDialog", std::move(function)};
    }
    // Runs only while an object with this name exists when the queue gets to it.
    static EventFunction Object(std::wstring objectName, Function function)
    {
        EventFunction entry{EventFunctionKind::object, std::move(objectName), std::move(function)};
        entry.requireObject = true;
        return entry;
    }
    // Runs whether or not the object still exists.
    static EventFunction ObjectUnchecked(std::wstring objectName, Function function)
    {
        return {EventFunctionKind::object, std::move(objectName), std::move(function)};
    }
    static EventFunction Reserved(std::wstring&& id, Function function)
    {
        return {EventFunctionKind::reserved, std::move(id), std::move(function)};
    }
    static EventFunction ParseEvent(std::wstring id, Function function)
    {
        return {EventFunctionKind::parse_event, std::move(id), std::move(function)};
    }
    static EventFunction Collision(std::wstring id, Function function)
    {
        return {EventFunctionKind::collision, std::move(id), std::move(function)};
    }
    // The id is "key:" followed by the key's name.
    static EventFunction KeyTrigger(std::wstring id, Function function)
    {
        return {EventFunctionKind::key_trigger, std::move(id), std::move(function)};
    }

    EventFunctionKind kind = EventFunctionKind::anonymous;
    std::wstring id;
    Function function;
    // Written by the push from its mode argument.
    EventFunctionPushMode mode = EventFunctionPushMode::unique_id;
    bool requireObject = false;

private:
    EventFunction(EventFunctionKind kind_, std::wstring id_, Function function_)
        : kind(kind_), id(std::move(id_)), function(std::move(function_))
    {
    }
};

}  // namespace zav
