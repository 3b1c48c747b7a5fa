// Handlers of the script calls and the unique lock, and Handle_script, which starts a script for
// script, parallel_script, unique_script and the message-box dialog.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/UI/Dialog/NDialog.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlerScript.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// Finds `.lua` anywhere in the word as written, not just at its end, and in lower case only.
bool NamesLuaFile(const std::wstring& token) { return token.find(L".lua") != std::wstring::npos; }

bool IsCurrentOption(const std::wstring& token) { return CCommandHelper::tokenIsCmdOption(token, L"current"); }

// Where the script's name stands: 1 for a file name or `current`, else 2 behind a custom id.
size_t NamePosition(const std::vector<std::wstring>& tokens)
{
    // A line without a second word gives 1, so the callers' test of tokens.size() <= position
    // refuses it. `script intro.txt` has a dot and gives 1; `script boss fights.txt` gives 2;
    // `script boss` also gives 2 and is refused, because a lone id names no script.
    if (tokens.size() < 2)
        return 1;
    const std::wstring& first = tokens[1];
    return first.find(L'.') != std::wstring::npos || IsCurrentOption(first) ? 1 : 2;
}

// The game path a call names: the caller's own script for `current`, else the name under "Scripts/".
NFilepath ResolveScriptPath(const std::wstring& nameToken, const Parser& caller)
{
    if (IsCurrentOption(nameToken))
        return caller.getCurScriptFilepath();
    return EvalZavPath(L"Scripts/", nameToken);
}

bool IsActiveDialogScript(const NFilepath& path)
{
    // Each test shields the next: the instance is asked for only once the dialog is known to
    // exist, and the path is compared only while the dialog is active.
    if (!CoreHelper::SysVars_Exists() || !NDialog::Exists() || !NDialog::GetInstance()._active)
        return false;
    return path == CoreHelper::SysVars().sysMsgboxScript.getCurVal();
}

// The prefix scriptPrevent and scriptAllow work with.
std::wstring PreventPrefix(const std::wstring& token) { return NFilepath::Normalise(CVarParserMgr::EvaluateArgument(token)); }

// The screen space a return to the main script stops at: from the top, the first one that may not
// be passed over, or the bottom one.
std::shared_ptr<Screenspace> FloorScreenspace()
{
    // Walks down from the top and remembers the last screen space seen. With base, menu and battle
    // from bottom to top, where only battle may be passed over, the answer is menu. If all may be
    // passed over it is base; with no entries it stays null.
    std::shared_ptr<Screenspace> floor;
    const SysVars::ScreenspaceStack& stack = CoreHelper::SysVars().screenSpaceStack.getCurVal();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (!*it)
            continue;
        floor = *it;
        if (!floor->can_ignore_on_return_to_main)
            break;
    }
    return floor;
}

// Outside play mode the started script has run through within the call and leaves the stack again.
CommandResult FinishEditorRun(CParserMgr& mgr, const std::shared_ptr<Parser>& started)
{
    // Three states count as a proper end, but the possible infinite loop still returns failure, so
    // the caller learns that the script did not finish normally.
    const ParserState state = started->getParserState();
    const bool ended = state == ParserState::PARSE_FIN || state == ParserState::PARSE_SCRIPT_FIN
                       || state == ParserState::PARSE_FIN_MAYBE_INFINITE_LOOP;
    CHECK(ended, fmt::format(L"invalid script end state: '{}'", ParserStateToString(state)));
    // Pops only when the started script is on top, so a stack left in another order does not lose
    // someone else's parser.
    const bool onTop = !mgr.GetParsers().empty() && mgr.GetParsers().back() == started;
    CHECK(onTop);
    if (onTop)
        mgr.PopParser();
    return state == ParserState::PARSE_FIN || state == ParserState::PARSE_SCRIPT_FIN
               ? CommandResult::success
               : CommandResult::failure_error_handled;
}

}  // namespace

// Runs through the refusals first, then creates and pushes the parser, sets its links and flags,
// reads it within this call and hands reading back to the caller. The id in the result is -1 when
// no script was set going; once it has been read the id is returned even with a failure.
ScriptStart Handle_script(const ParseInfo& info, ScriptType type)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 2)
        return {CommandResult::error_invalid_input, -1};

    // Must come before the name is located, because a Lua name has a dot too and would be taken
    // for an ordinary script. This branch needs no parser and returns no script id.
    if (NamesLuaFile(tokens[1])) {
        if (!CExternScriptMgr::Exists()) {
            CHECK(CExternScriptMgr::Exists());
            return {CommandResult::failure_error_handled, -1};
        }
        // The Lua manager logs a file that does not run; the call itself has done its part.
        CExternScriptMgr::GetInstance().LoadFile(tokens[1]);
        return {CommandResult::success, -1};
    }

    const size_t namePos = NamePosition(tokens);
    if (tokens.size() <= namePos)
        return {CommandResult::error_invalid_input, -1};

    if (!CParserMgr::Exists() || !CParserMgr::GetInstance().HasMainParser()) {
        CHECK(CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser());
        return {CommandResult::failure_error_handled, -1};
    }
    CParserMgr& mgr = CParserMgr::GetInstance();
    // Noted before the new script reads, since that reading may move the index. It decides at the
    // end how the caller's place is restored.
    const bool wasParsingLine = mgr.GetCurParsingParserIndex().has_value();

    Parser* callerRaw = mgr.GetParserWithUniqueIdOrBase(info.source_parser_unique_id);
    if (!callerRaw)
        return {CommandResult::failure_error_handled, -1};
    // Held: the started script may change the stack while it reads.
    const std::shared_ptr<Parser> caller = callerRaw->shared_from_this();

    // While the lock is held, only its holder may start scripts. The id compared is that of the
    // calling script, as the new one does not exist yet.
    if (const std::optional<int32_t> locked = mgr.unique_script_locked(); locked && *locked != caller->unique_id) {
        ZAV_LOG_ERROR(L"unique_script_locked at id: {}. attempting script from id: {}. invalid", *locked,
                      caller->unique_id);
        return {CommandResult::failure_error_handled, -1};
    }

    const NFilepath path = ResolveScriptPath(tokens[namePos], *caller);
    // In `script boss fights.txt start 3 4` the name stands at 2, so start is the bookmark and 3
    // and 4 are the values. A line that ends at the name leaves both empty.
    const std::wstring bookmark = tokens.size() > namePos + 1 ? CVarParserMgr::EvaluateArgument(tokens[namePos + 1]) : std::wstring();
    std::vector<std::wstring> values;
    if (tokens.size() > namePos + 2)
        values.assign(tokens.begin() + static_cast<std::ptrdiff_t>(namePos + 2), tokens.end());

    if (IsActiveDialogScript(path)) {
        ZAV_LOG_ERROR(L"dialog script attempting to be created when already active");
        return {CommandResult::failure_error_handled, -1};
    }

    // Built from the resolved path, so `current` appears here as the real file. It serves as the
    // id when no custom id is given, and then the same file called with another bookmark or other
    // values has a different text.
    const std::wstring callText = Parser::JoinCommandLine(path.GetFilepathFromTop(), bookmark, values);
    // Stored as the parser stores it, so the running-id check compares like with like.
    const std::wstring id = Parser::StoredCustomId(namePos == 2 ? tokens[1] : callText);
    // A custom id hides the script's path from the id check: the path is tested on its own.
    if (!mgr.CheckScriptLoadAllowed(id) || mgr.IsScriptPathPrevented(path.GetFilepathFromTop()))
        return {CommandResult::failure_no_error, -1};

    // Asked before anything is created or pushed. When the fetch returns a result, the script is
    // not started and that result goes back to the caller unchanged, with nothing to undo.
    if (CStreamLoadMgr::Exists()) {
        const std::optional<CommandResult> fetch = CStreamLoadMgr::GetInstance().TriggerFetchResources_IfNeeded({path});
        if (fetch)
            return {*fetch, -1};
    }

    const std::shared_ptr<Parser> started = Parser::Create(id, path, type);
    if (!started || !mgr.PushParser(started))
        return {CommandResult::failure_error_handled, -1};

    ZAV_LOG(L"[Execute_Script] loading new script:{}", path.GetFilepathFromTop());

    // The jump has to happen before the script is read. If it fails, the parser pushed just above
    // is popped again. Values are handed over only along with a bookmark.
    if (!bookmark.empty()) {
        if (!started->warp_to_bookmark(bookmark)) {
            mgr.PopParser();
            return {CommandResult::failure_error_handled, -1};
        }
        started->PushScriptVarValues(values);
    }

    started->starting_point = callText;
    // Only a main-stack script makes its caller wait; a parallel one is not linked to it. The wait
    // is entered before the script reads, so it is already in place if the script ends within this
    // very call.
    if (type == ScriptType::MAIN_STACK_SCRIPT) {
        started->source_script_id = caller->unique_id;
        caller->waiting_for_branch_script_ids.insert(started->unique_id);
    }
    started->is_dialog_script =
        CoreHelper::SysVars_Exists() && path == CoreHelper::SysVars().sysMsgboxScript.getCurVal();

    CommandResult result = CommandResult::success;
    // The reading happens here, nested inside the caller's line. Afterwards the stack may look
    // different, which is why the main parser is tested again below and the caller is held by a
    // shared pointer.
    if (Parser* reader = mgr.TopMostParserForRead()) {
        reader->setParserState(ParserState::PARSE_CONT);
        reader->ReadScript(-1);
    }
    // In play mode the script may stay on the stack and go on later. Otherwise it must have ended
    // by now, and its end state replaces the success set above.
    if (!CoreHelper::CoreVars().gameplaymode.load())
        result = FinishEditorRun(mgr, started);

    if (!mgr.HasMainParser()) {
        CHECK(CParserMgr::GetInstance().HasMainParser());
        return {CommandResult::failure_error_handled, started->unique_id};
    }
    // Reading goes back to the script that made the call.
    if (wasParsingLine) {
        // The caller's index is read after the run instead of being saved before it. If no line
        // was being parsed when the call came, the index is reset to the top first and then only
        // the current one is set to the caller.
        mgr.SetParserIndex(caller->parserIdx);
    } else {
        mgr.ResetParserIndexToTop();
        mgr.SetCurParserIndex(static_cast<uint32_t>(caller->parserIdx));
    }
    return {result, started->unique_id};
}

CommandResult Execute_script(const ParseInfo& info)
{
    return Handle_script(info, ScriptType::MAIN_STACK_SCRIPT).result;
}

CommandResult Execute_parallel_script(const ParseInfo& info)
{
    return Handle_script(info, ScriptType::PARALLEL_SCRIPT).result;
}

// Refuses when a script on the stack is currently in the same file, whatever custom id either call
// uses; otherwise it acts as script does. Lua files and lines without a name skip the test and go
// straight to Execute_script, which deals with them.
CommandResult Execute_unique_script(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() >= 2 && !NamesLuaFile(tokens[1])) {
        const size_t namePos = NamePosition(tokens);
        if (tokens.size() <= namePos)
            return CommandResult::error_invalid_input;
        if (!CParserMgr::Exists() || !CParserMgr::GetInstance().HasMainParser()) {
            CHECK(CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser());
            return CommandResult::failure_error_handled;
        }
        CParserMgr& mgr = CParserMgr::GetInstance();
        const Parser* caller = mgr.GetParserWithUniqueIdOrBase(info.source_parser_unique_id);
        if (!caller)
            return CommandResult::failure_error_handled;
        // The path the call would start, the way script stores it, so any spelling of the name matches.
        const NFilepath path = ResolveScriptPath(tokens[namePos], *caller);
        // Null entries are skipped. The paths are compared after resolving, so `current` always
        // matches the caller and is refused.
        for (const std::shared_ptr<Parser>& parser : mgr.GetParsers()) {
            if (parser && parser->getCurScriptFilepath() == path) {
                ZAV_LOG(L"Execute_unique_script. preventing load of already existing script: {}", tokens[namePos]);
                // Logged as plain information and returned without an error, because finding the
                // script already there is an expected outcome of this command.
                return CommandResult::failure_no_error;
            }
        }
    }
    return Execute_script(info);
}

// The variable holds the id of the script that asked for the pause, or -1 for none. Turning the
// pause off does not ask who set it, and it succeeds even when no pause is active.
CommandResult Execute_pauseLowerScripts(const ParseInfo& info)
{
    if (info.tokens.size() < 2 || !NHelper::checkTokenIsBool(info.tokens[1]))
        return CommandResult::error_invalid_input;
    LineTrackVar<int32_t>& preventUnder = CoreHelper::SysVars().prevent_scripts_under_unique_id;
    if (!NHelper::isTrueToken(info.tokens[1])) {
        preventUnder.setCurVal(-1);
        return CommandResult::success;
    }
    // A second pause is refused, even from the same script, so the id already stored is not
    // overwritten.
    if (preventUnder.getCurVal() >= 0) {
        CLogMgr::Log(CLogMgr::error, std::wstring(L"pauseLowerScripts currently active. cannot redo."));
        return CommandResult::failure_error_handled;
    }
    preventUnder.setCurVal(info.source_parser_unique_id);
    return CommandResult::success;
}

// The list is a set, so preventing the same prefix twice leaves a single entry, and one
// scriptAllow lifts it.
CommandResult Execute_scriptPrevent(const ParseInfo& info)
{
    if (info.tokens.size() < 2)
        return CommandResult::error_invalid_input;
    CoreHelper::SysVars().scripts_to_prevent_load.getCurValMod().insert(PreventPrefix(info.tokens[1]));
    return CommandResult::success;
}

CommandResult Execute_scriptAllow(const ParseInfo& info)
{
    if (info.tokens.size() < 2)
        return CommandResult::error_invalid_input;
    const std::wstring prefix = PreventPrefix(info.tokens[1]);
    LineTrackVar<std::set<std::wstring>>& prevented = CoreHelper::SysVars().scripts_to_prevent_load;
    // The stored prefix must match exactly: after preventing `boss`, allowing `boss/a` is an error
    // and changes nothing. The test reads through getCurVal, and getCurValMod is called only when
    // an entry will really be erased.
    if (!prevented.getCurVal().contains(prefix)) {
        ZAV_LOG_ERROR(L"prefix did not previously exist. '{}'", prefix);
        return CommandResult::failure_error_handled;
    }
    prevented.getCurValMod().erase(prefix);
    return CommandResult::success;
}

CommandResult Execute_scriptAllowAll(const ParseInfo&)
{
    LineTrackVar<std::set<std::wstring>>& prevented = CoreHelper::SysVars().scripts_to_prevent_load;
    // Nothing to empty writes nothing, so the line keeps no needless history entry.
    if (!prevented.getCurVal().empty())
        prevented.getCurValMod().clear();
    return CommandResult::success;
}

// Turning the lock on needs it to be free, and turning it off needs the calling script to be its
// holder. If script 4 holds it, script 7 can neither take nor release it, and script 4 cannot take
// it a second time.
CommandResult Execute_unique_script_lock(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (!CmdHandlers::SourceParser(info))
        return CommandResult::error_invalid_source_parser;
    if (!NHelper::checkArgsAreBool(info.tokens, {1}))
        return CommandResult::error_invalid_input;

    // Taken without an Exists test of its own: the play-mode and source-parser guards above have
    // to pass first.
    CParserMgr& mgr = CParserMgr::GetInstance();
    const std::optional<int32_t> locked = mgr.unique_script_locked();
    const int32_t source = info.source_parser_unique_id;
    if (NHelper::isTrueToken(info.tokens[1])) {
        if (locked) {
            ZAV_LOG_ERROR(L"unique_script_lock already in progress at id: {}", *locked);
            return CommandResult::failure_error_handled;
        }
        return mgr.unique_script_lock(source) ? CommandResult::success : CommandResult::failure_error_handled;
    }
    if (!locked) {
        CLogMgr::Log(CLogMgr::error, std::wstring(L"unique_script_lock not in progress."));
        return CommandResult::failure_error_handled;
    }
    if (*locked != source) {
        ZAV_LOG_ERROR(L"unique_script_lock in progress on id: {}. but attempted on id: {}", *locked, source);
        return CommandResult::failure_error_handled;
    }
    return mgr.unique_script_unlock() ? CommandResult::success : CommandResult::failure_error_handled;
}

// Marks the calling script as finished by its state and does not pop it here. The base script of
// the current screen space is refused; with no current screen space that test is passed over.
CommandResult Execute_script_fin(const ParseInfo& info)
{
    const std::shared_ptr<Parser> source = CmdHandlers::SourceParser(info);
    if (!source)
        return CommandResult::error_invalid_source_parser;
    const std::shared_ptr<Screenspace> screenspace = CoreHelper::SysVars().current_screenspace();
    if (screenspace && screenspace->source_parser_unique_id == source->unique_id) {
        ZAV_LOG_ERROR(L"attempting to script_fin screenspace: '{}' base script. \nlogical error.....",
                      screenspace->getName());
        return CommandResult::failure_error_handled;
    }
    return source->setParserState(ParserState::PARSE_SCRIPT_FIN) ? CommandResult::success
                                                                 : CommandResult::failure_error_handled;
}

// The calling script must exist, but which one it is does not affect the result: the cut is made
// at the floor screen space.
CommandResult Execute_script_fin_return_to_main(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (!CmdHandlers::SourceParser(info))
        return CommandResult::error_invalid_source_parser;
    const std::shared_ptr<Screenspace> floor = FloorScreenspace();
    // Null means that the stack held no usable screen space, so there is nothing to return to and
    // no parser is popped.
    if (!floor) {
        ReportFailedCheck("!floor_screenspace.empty()", __FILE__, __LINE__, __func__, {});
        return CommandResult::failure_error_handled;
    }
    // The calling script may itself be among the parsers popped here, so nothing of it is used
    // after this call.
    CParserMgr::GetInstance().pop_all_parsers_above_screenspace(floor->getName());
    return CommandResult::success;
}

}  // namespace zav::NCommands
