/*
 * Turns a parser state into its enumerator's name as wide text, through one switch whose cases are
 * generated by a local macro, with a numbered fallback for values that match no case.
 */
#include "Code/88.Managers/ParserMgr/ParserState.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace zav {

std::wstring ParserStateToString(ParserState state)
{
    switch (state) {
// The case label and the returned text come from the same argument, so the two can't drift apart.
// An enumerator added to the header needs its own line here, or it is reported as invalid.
#define ZAV_STATE(name)      \
    case ParserState::name: \
        return L"" #name;
        ZAV_STATE(FORBID_READ)
        ZAV_STATE(PARSE_CONT)
        ZAV_STATE(PARSE_FIN)
        ZAV_STATE(PARSE_SCRIPT_FIN)
        ZAV_STATE(PARSE_FIN_MAYBE_INFINITE_LOOP)
        ZAV_STATE(PARSE_CUT_TEXT_OVERFLOW)
        ZAV_STATE(TRY_WAIT_CMDFIN)
        ZAV_STATE(WAIT_TIME)
        ZAV_STATE(WAIT_CMDFIN)
        ZAV_STATE(WAIT_EXTERNAL_SCRIPT_FINISH)
        ZAV_STATE(WAIT_BTNSEL)
        ZAV_STATE(WAIT_TWEEN_FINISH)
        ZAV_STATE(WAIT_ANIMATION_FINISH)
        ZAV_STATE(WAIT_OBJECT_DESTRUCTION)
        ZAV_STATE(WAIT_MSGBOXSEL)
        ZAV_STATE(WAIT_TEXTDISPLAYFIN)
        ZAV_STATE(WAIT_MOVIEFIN)
        ZAV_STATE(WAIT_MOVIEFIN_FREE)
        ZAV_STATE(WAIT_TEXTINPUT)
        ZAV_STATE(WAIT_CORE_UPDATE)
        ZAV_STATE(WAIT_ASYNC_RESOURCE_FETCH)
        ZAV_STATE(WAIT_THREADED_RESOURCE_FETCH)
        ZAV_STATE(WAIT_PREVENTCONTINUEREAD)
        ZAV_STATE(WAIT_PARSE_EVENT)
        ZAV_STATE(WAIT_STATE_UPDATE)
        ZAV_STATE(PARALLEL_SCRIPT_YIELD)
        ZAV_STATE(ENGINE_STATE_YIELD)
#undef ZAV_STATE
    }
    // Reached by a value cast from a number that no enumerator has: 22 gives "INVALID: 22".
    return fmt::format(L"INVALID: {}", static_cast<unsigned>(state));
}

}  // namespace zav
