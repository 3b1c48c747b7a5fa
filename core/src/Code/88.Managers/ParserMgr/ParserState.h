// What a script parser does in its turn of the frame. Values from 10 up are waits and yields.
#pragma once

#include <cstdint>
#include <string>

namespace zav {

enum class ParserState : uint8_t {
    FORBID_READ = 0,
    PARSE_CONT = 1,
    PARSE_FIN = 2,
    PARSE_SCRIPT_FIN = 3,
    PARSE_FIN_MAYBE_INFINITE_LOOP = 4,
    PARSE_CUT_TEXT_OVERFLOW = 5,
    TRY_WAIT_CMDFIN = 6,
    WAIT_TIME = 10,
    WAIT_CMDFIN = 11,
    WAIT_EXTERNAL_SCRIPT_FINISH = 12,
    WAIT_BTNSEL = 13,
    WAIT_TWEEN_FINISH = 14,
    WAIT_ANIMATION_FINISH = 15,
    WAIT_OBJECT_DESTRUCTION = 16,
    WAIT_MSGBOXSEL = 17,
    WAIT_TEXTDISPLAYFIN = 18,
    WAIT_MOVIEFIN = 19,
    WAIT_MOVIEFIN_FREE = 20,
    WAIT_TEXTINPUT = 21,
    WAIT_CORE_UPDATE = 23,
    WAIT_ASYNC_RESOURCE_FETCH = 24,
    WAIT_THREADED_RESOURCE_FETCH = 25,
    WAIT_PREVENTCONTINUEREAD = 26,
    WAIT_PARSE_EVENT = 27,
    WAIT_STATE_UPDATE = 28,
    PARALLEL_SCRIPT_YIELD = 30,
    ENGINE_STATE_YIELD = 31,
};

// The state's name as in the enumeration; a value without a name gives "INVALID: <number>".
std::wstring ParserStateToString(ParserState state);

// How a script runs beside the others on the stack.
enum class ScriptType : uint8_t {
    MAIN_STACK_SCRIPT = 1,  // its starter waits for it; the only type that may stop in PARSE_FIN
    PARALLEL_SCRIPT = 2,    // runs beside its starter and yields after every working line
};

}  // namespace zav
