#include "Code/88.Managers/ParserMgr/Parser.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"

namespace zav {

namespace {

bool InRange(ParserState state, int lo, int hi)
{
    const int v = static_cast<int>(state);
    return v >= lo && v <= hi;
}

}  // namespace

bool Parser::setParserState(ParserState state)
{
    const ParserState cur = _ParserState;

    if (state == ParserState::PARSE_FIN && _script_type != ScriptType::MAIN_STACK_SCRIPT) {
        ZAV_LOG_ERROR(L"cannot wait on non main stack script. parserIdx: {}", parserIdx);
        return false;
    }
    // A parser never moves from one wait straight into another; a timed pause after the text is
    // shown is the one exception.
    if (InRange(state, 8, 31) && InRange(cur, 8, 31)
        && !(cur == ParserState::WAIT_TEXTDISPLAYFIN && state == ParserState::WAIT_TIME)) {
        ZAV_LOG_ERROR(L"invalid operation. trying to set parser state: {} from state: {}", ParserStateToString(state),
                      ParserStateToString(cur));
        return false;
    }
    if (state != ParserState::PARSE_CONT && state != ParserState::PARSE_FIN && state != ParserState::PARSE_SCRIPT_FIN
        && state != ParserState::TRY_WAIT_CMDFIN)
        ZAV_LOG(L"setting parser idx: {} to new state: {}", parserIdx, ParserStateToString(state));
    if (cur == ParserState::PARSE_SCRIPT_FIN) {
        ZAV_LOG_WARNING(L"[Parser::setParserState] parser state currently: PARSE_SCRIPT_FIN. preventing state change");
        return false;
    }

    const CoreVariables& vars = CoreHelper::CoreVars();
    if (state == ParserState::PARSE_SCRIPT_FIN && parserIdx == 0) {
        if (vars.app_type.load() == 1) {
            ZAV_LOG_ERROR(L"script_fin should not be used in script index 0.");
            return false;
        }
        if (!vars.gameplaymode.load())
            return true;
        // The main script of an editor host stops instead of ending.
        state = ParserState::PARSE_FIN;
    }

    // Text boxes marking their shown text as waited on comes with the scene objects.

    if (state == ParserState::PARSE_FIN || InRange(state, 8, 29)) {
        if (CParserMgr::Exists())
            CParserMgr::GetInstance().ResetReadLinesSinceWait();
        // Outside gameplay mode a script never stops or waits: it runs through.
        if (!vars.gameplaymode.load())
            return true;
    }

    _ParserState = state;
    return true;
}

}  // namespace zav
