// Handlers of waiting, reading on, comment blocks and Lua.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/81.Components/Colour.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlerMedia.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/ExternScriptMgr/ExternScriptMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/ArgMistake.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/NearestWords.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

using Tokens = std::vector<std::wstring>;

// Looks at token 1 alone, the word that names the form of the line. ApplyWaitForm tests the token
// count before each call, so that token exists when it is read.
bool IsOption(const Tokens& tokens, const wchar_t* key) { return CCommandHelper::tokenIsCmdOption(tokens, 1, key); }

// Token 2, and each later token while the one before it ends in ','; the commas go.
std::unordered_set<std::wstring> CommaSeparatedNames(const Tokens& tokens)
{
    // A set, so a name written twice is waited for once and the written order is lost.
    std::unordered_set<std::wstring> names;
    for (size_t i = 2; i < tokens.size(); ++i) {
        // With the tokens "a,", "b" and "c" from index 2 on, "b" is taken because "a," ends in a
        // comma, and the loop stops at "c" because "b" does not. The result is a and b.
        if (i > 2 && !tokens[i - 1].ends_with(L','))
            break;
        std::wstring name = tokens[i];
        std::erase(name, L',');
        names.insert(std::move(name));
    }
    return names;
}

// A group no clickable object's name starts with: the wait goes on, but most likely for nothing.
void NoteEmptyButtonGroup(const std::wstring& group)
{
    std::vector<std::wstring> groups;
    bool found = false;
    // The search serves only as a walk over the objects: the callback returns false for each one,
    // so nothing is selected, and the findings leave through found and groups.
    CObjHelper::getObjsWithCondition([&](NObj& obj) {
        if (!obj.GetAbstractState(NStateGetMethod::GET).HasComponent<CClickable>())
            return false;
        const std::wstring& name = obj.getName();
        found = found || name.starts_with(group);
        // Cut to the length of the group, so that the hint compares like with like: for the group
        // "btm_" a button "btn_start" is offered as "btn_". A shorter name cannot start with the
        // group and is left out.
        if (name.size() >= group.size())
            groups.push_back(name.substr(0, group.size()));
        return false;
    });
    if (found)
        return;
    const std::wstring hint = NearestWords::Hint(group, groups);
    // The hint brings its own punctuation, so the closing words change with it: a semicolon joins
    // them when the hint is empty, otherwise they start a new sentence.
    ArgMistake::NoteWarning(fmt::format(L"no button's name starts with '{}', the group waited for{}{}", group, hint,
                                        hint.empty() ? L"; the script waits all the same"
                                                     : L" The script waits all the same"));
}

// Shared by the three forms that wait for named objects; they differ only in how they read the
// names and in the state they ask for.
void AwaitObjects(Parser& parser, std::unordered_set<std::wstring> names, ParserState state)
{
    // Kept even when the state change is refused.
    parser._wait_obj_names.setCurVal(std::move(names));
    // Set after the names, so that the parser does not enter the state with the names of an
    // earlier wait.
    parser.setParserState(state);
}

// The form of the line, applied to the parser; empty when the line fits no form.
std::optional<CommandResult> ApplyWaitForm(const ParseInfo& info, Parser& parser)
{
    const Tokens& tokens = info.tokens;
    const size_t count = tokens.size();

    if (count == 3 && IsOption(tokens, L"buttonSelect")) {
        const std::shared_ptr<Screenspace> screenspace = CoreHelper::SysVars().current_screenspace();
        // Only the script that opened the current screen space may wait for its buttons. Without a
        // screen space the id is -1, the value Execute_lua also uses for no parser.
        const int32_t baseId = screenspace ? screenspace->source_parser_unique_id : -1;
        if (parser.unique_id != baseId) {
            ZAV_LOG_ERROR(L"button clicks only affect screenspace base stack script: (id: {})", baseId);
            return CommandResult::failure_error_handled;
        }
        parser.wait_btn_prefix.setCurVal(tokens[2]);
        parser.setParserState(ParserState::WAIT_BTNSEL);
        // Called after the wait is set up and without a result: an unmatched group gives a
        // warning, not a refusal.
        NoteEmptyButtonGroup(tokens[2]);
    } else if (count >= 3 && IsOption(tokens, L"tween_finish")) {
        AwaitObjects(parser, CommaSeparatedNames(tokens), ParserState::WAIT_TWEEN_FINISH);
    } else if (count == 3 && IsOption(tokens, L"animation_finish")) {
        // Takes exactly one name, and the token is used as written: unlike in the tween form, a
        // comma stays part of the name.
        AwaitObjects(parser, {tokens[2]}, ParserState::WAIT_ANIMATION_FINISH);
    } else if (count >= 3 && IsOption(tokens, L"obj_destroy")) {
        // Further tokens are accepted, but only token 2 is waited for.
        AwaitObjects(parser, {tokens[2]}, ParserState::WAIT_OBJECT_DESTRUCTION);
    } else if (count == 2 && IsOption(tokens, L"msgboxSelect")) {
        parser.setParserState(ParserState::WAIT_MSGBOXSEL);
    } else if (count == 2 && IsOption(tokens, L"textDisplayFin")) {
        // A missing text area is an error, while one that is no textbox, or whose text has stopped
        // flowing, is not: then the state stays as it is and the line still succeeds.
        const std::shared_ptr<NObj> textarea = CoreHelper::SysVars().GetCurrentScreenspaceObj();
        if (!textarea) {
            ZAV_LOG_ERROR("no textbox exists");
            return CommandResult::error_invalid_input;
        }
        if (const auto* box = dynamic_cast<const NTextbox*>(textarea.get()); box && box->getTextCurrentlyFlowing())
            parser.setParserState(ParserState::WAIT_TEXTDISPLAYFIN);
    } else if ((count == 2 || count == 3) && IsOption(tokens, L"movieFin")) {
        // Without a movie object there is nothing to wait for, so the parser keeps its state and
        // the line succeeds.
        if (!CObjHelper::getObjsWithNType(NType::movie).empty()) {
            // Any other third token is not refused; it gives the plain WAIT_MOVIEFIN. The FREE
            // state is the one that Execute_continueRead ends.
            const bool userCanEnd = count == 3 && CCommandHelper::tokenIsCmdOption(tokens, 2, L"userCanEnd");
            parser.setParserState(userCanEnd ? ParserState::WAIT_MOVIEFIN_FREE : ParserState::WAIT_MOVIEFIN);
        }
    } else if (count == 2 && IsOption(tokens, L"textInputFin")) {
        // The shell's key handler switches text input off again on enter.
        if (parser.setParserState(ParserState::WAIT_TEXTINPUT)
            && parser.getParserState() == ParserState::WAIT_TEXTINPUT)
            SDL_StartTextInput();
    } else if (count == 2 && NHelper::checkStringsAreNumbers({tokens[1]})) {
        // Whole milliseconds: a fraction is cut off.
        parser.PauseParserForTime(static_cast<double>(std::wcstol(tokens[1].c_str(), nullptr, 10)));
    } else if (count == 2 && IsOption(tokens, L"preventContinueRead")) {
        parser.setParserState(ParserState::WAIT_PREVENTCONTINUEREAD);
    } else if (count == 2 && IsOption(tokens, L"stateUpdate")) {
        parser.setParserState(ParserState::WAIT_STATE_UPDATE);
    } else {
        // A known word with the wrong number of tokens lands here too, such as buttonSelect
        // without a group. Execute_wait turns the empty result into error_invalid_input.
        return std::nullopt;
    }
    // Means that the line was understood, not that the parser now waits: a form may have had
    // nothing to wait for, and most forms ignore a refused state change.
    return CommandResult::success;
}

// The quoted tokens of inline Lua code with their expressions replaced; the rest as written.
std::wstring LuaSource(const Tokens& tokens)
{
    std::wstring source;
    // Starts at 1 because token 0 is the command itself and not Lua code.
    for (size_t i = 1; i < tokens.size(); ++i) {
        std::wstring token = tokens[i];
        if (NHelper::isQuotedText(token)) {
            // Backslash-quote pairs stay: Lua reads them as quotes inside its string, while a bare
            // quote would end the string there.
            std::wstring inner = token.substr(1, token.size() - 2);
            // Without the variable parser the text between the quotes goes to Lua unevaluated.
            if (CVarParserMgr::Exists())
                inner = CVarParserMgr::GetInstance().EvaluateBrackets(inner, true);
            token = L'"' + inner + L'"';
        }
        // Tokens are joined by one space each, with none before the first: "x", "=" and "1" become
        // "x = 1".
        if (!source.empty())
            source += L' ';
        source += token;
    }
    return source;
}

}  // namespace

// Moves the topmost parser on by one step. The checks run from the text box to the parser state,
// and the first one that applies ends the call, so a click does one thing at a time.
CommandResult Execute_continueRead(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    SysVars& sys = CoreHelper::SysVars();
    // Comes before the checks below, so reading returns to normal even when this call does not
    // move the script on.
    if (sys.restoreReadOnContinue.getCurVal())
        Execute_textReadNormal(info);

    const std::shared_ptr<NObj> textarea = sys.GetCurrentScreenspaceObj();
    // A click on a box still busy with its text only completes the text; the script keeps waiting.
    if (auto* box = dynamic_cast<NTextbox*>(textarea.get()); box && box->getTextCurrentlyFlowing()) {
        box->ClearWait();
        return CommandResult::success;
    }
    // Without a text area or a colour there is nothing to be transparent.
    if (textarea && !sys.backlog_showing.getCurVal()) {
        const CColour* colour = textarea->GetAbstractState().TryGetComponent<CColour>();
        // An alpha of 0 or less means the reader cannot see the text, and going on would skip
        // lines unread. The refusal is failure_no_error, with only a warning in the log.
        if (colour && colour->GetRawVal().a <= 0) {
            ZAV_LOG_WARNING(L"(Execute_ContinueGame) main-textbox:'{}' currently transparent. preventing continue",
                            textarea->getName());
            return CommandResult::failure_no_error;
        }
    }

    // The main parser is checked before the topmost one is asked for. With no script loaded there
    // is nothing to continue, which counts as success.
    Parser* top = CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser()
                      ? CParserMgr::GetInstance().TopMostParser()
                      : nullptr;
    if (!top)
        return CommandResult::success;
    // Only two states react: PARSE_FIN, set by a bare wait, and WAIT_MOVIEFIN_FREE. In any other
    // state the parser is left waiting and the call still succeeds.
    const ParserState state = top->getParserState();
    if (state == ParserState::PARSE_FIN) {
        const SysVars::VoicePlayConfig voice = sys.sysVoicePlayConfig.getCurVal();
        // The voices of the line just read end: marked now, faded out by a line of their own.
        if (voice.method == VoicePlayMethod::cut_after_text) {
            // An empty line means there is no fade-out to run.
            const std::wstring fadeout = MarkVoicesForFadeOut(voice.fadeout_ms);
            if (!fadeout.empty())
                ParseHandler::RunAsTemporary(ParseHandler::ParseInfo::CreateFromLine(fadeout));
        }
        ZAV_LOG(L"Execute_continueRead::TRIGGER READSCRIPT (parser idx: {})", top->parserIdx);
        top->setParserState(ParserState::PARSE_CONT);
        if (info.tokens.size() > 1) {
            // The tokens after the first form a command of their own: a line of "x", "foo" and "5"
            // runs "foo 5". This happens only when a PARSE_FIN wait was ended; in other states
            // these tokens are ignored.
            ParseHandler::ParseInfo then =
                ParseHandler::ParseInfo::CreateFromLine(ParseHandler::JoinTokensFrom(info.tokens, 1));
            then.source = L"Execute_continueRead";
            ParseHandler::RunAsTemporary(std::move(then));
        }
    } else if (state == ParserState::WAIT_MOVIEFIN_FREE) {
        ZAV_LOG("UpdateKeyboard::END MOVIE");
        top->setParserState(ParserState::PARSE_CONT);
    }
    return CommandResult::success;
}

// Puts the parser that the line came from into a waiting state, which need not be the topmost
// parser that Execute_continueRead moves on.
CommandResult Execute_wait(const ParseInfo& info)
{
    if (CoreHelper::CoreVars().engineState == EngineState::loading)
        return CommandResult::failure_no_error;
    const std::shared_ptr<Parser> target_parser_p = CmdHandlers::SourceParser(info);
    if (!target_parser_p) {
        CHECK(target_parser_p);
        return CommandResult::failure_error_handled;
    }
    // A bare wait has no condition of its own: it sets PARSE_FIN, which Execute_continueRead turns
    // back into PARSE_CONT.
    if (info.tokens.size() == 1) {
        target_parser_p->setParserState(ParserState::PARSE_FIN);
        return CommandResult::success;
    }
    const std::optional<CommandResult> result = ApplyWaitForm(info, *target_parser_p);
    if (!result)
        return CommandResult::error_invalid_input;
    // Refused and unknown forms are left out of this log line.
    if (*result == CommandResult::success)
        ZAV_LOG(L"wait for: {}", info.line);
    return *result;
}

// Skips no lines itself; the result only reports that the command was accepted without any action.
CommandResult Execute_commentStart(const ParseInfo&) { return CommandResult::success_no_action; }

// Runs a Lua file when the evaluated token 1 ends in ".lua"; otherwise everything after the
// command is taken as inline code.
CommandResult Execute_lua(const ParseInfo& info)
{
    const Tokens& tokens = info.tokens;
    if (tokens.size() < 2)
        return CommandResult::error_invalid_input;
    // Evaluated to recognise and load a file. Inline code is built from the raw tokens instead,
    // where LuaSource evaluates only the quoted parts.
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    // Checked before any wait: nothing would ever end one for a refused name.
    if (name.ends_with(L".txt"))
        return CommandResult::error_invalid_input;

    // The '.' prefix holds the script until the completion call at the end of the Lua run.
    std::shared_ptr<Parser> waiting;
    // Stays -1 unless a parser really entered the wait; it tells the Lua run which parser to
    // release.
    int32_t waitId = -1;
    if (CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser()) {
        const Parser* parsing = CParserMgr::GetInstance().CurParser_Parsing_Optional();
        // Looked up again by id to get a shared pointer, which keeps the parser alive across the
        // Lua run for the release after a failure.
        if (parsing && parsing->getParserState() == ParserState::TRY_WAIT_CMDFIN)
            waiting = CParserMgr::GetInstance().GetParserWithUniqueId_Optional(parsing->unique_id);
        // Entered before Lua runs, because the completion call can come during the load; a wait
        // set afterwards would not be ended by it. If the state is refused, the pointer is dropped
        // so that the failure path leaves the parser alone.
        if (waiting && waiting->setParserState(ParserState::WAIT_EXTERNAL_SCRIPT_FINISH))
            waitId = waiting->unique_id;
        else
            waiting.reset();
    }

    CExternScriptMgr& lua = CExternScriptMgr::GetInstance();
    bool ran = false;
    if (name.ends_with(L".lua")) {
        ZAV_LOG(L"Execute_lua: {}", name);
        ran = lua.LoadFile(name, waitId);
    } else {
        const std::wstring source = LuaSource(tokens);
        ZAV_LOG(L"Execute_lua: {}", source);
        ran = lua.Load(waitId, source);
    }
    // On success the parser is not released here, since the completion call does that.
    if (ran)
        return CommandResult::success;
    // The completion call never ran: the script must not wait for it.
    if (waiting)
        waiting->setParserState(ParserState::PARSE_CONT);
    return CommandResult::failure_error_handled;
}

}  // namespace zav::NCommands
