// Handlers of the jumps and bookmarks: a parser moves to a bookmark of its own script or into
// another script file, and the jump's values fill the bookmark's variables.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlerScript.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// Where a jump takes its parser: a bookmark of the script it reads, or a script file, at a
// bookmark or (with an empty bookmark) from its first line.
struct JumpTarget {
    bool scriptJump = false;
    NFilepath path;
    std::wstring bookmark;
    std::vector<std::wstring> values;
};

std::vector<std::wstring> TokensFrom(const std::vector<std::wstring>& tokens, size_t first)
{
    if (first >= tokens.size())
        return {};
    return {tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.end()};
}

bool NamesScriptFile(const std::wstring& target) { return target.find(L".txt") != std::wstring::npos; }

// While a save is being loaded nothing moves, and in the editor the main script keeps its place
// while it is the current script. Neither is an error.
std::optional<CommandResult> RefusedWithoutEffect()
{
    const CoreVariables& core = CoreHelper::CoreVars();
    if (core.engineState == EngineState::loading)
        return CommandResult::failure_no_error;
    if (!core.gameplaymode.load() && CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser()) {
        const Parser* current = CParserMgr::GetInstance().CurParser();
        if (current && current->parserIdx == 0)
            return CommandResult::failure_no_error;
    }
    return std::nullopt;
}

// A parser waiting for a state update is left alone: the update itself moves it on.
bool WaitsForStateUpdate(const Parser& parser)
{
    if (parser.getParserState() != ParserState::WAIT_STATE_UPDATE)
        return false;
    CLogMgr::Log(CLogMgr::error, std::string_view("cannot execute jump on a script waiting for stateUpdate"));
    return true;
}

// The file must be in the stream cache before a parser switches to it: 19 while it loads, 12 when
// it cannot be loaded.
std::optional<CommandResult> FetchScript(const NFilepath& path)
{
    if (!CStreamLoadMgr::Exists())
        return std::nullopt;
    return CStreamLoadMgr::GetInstance().TriggerFetchResources_IfNeeded({path});
}

// With a single script running, leaving its file for another is the moment to drop what the old
// one loaded.
void ReleaseMemoryOnScriptChange(const Parser& target, const NFilepath& path)
{
    const uint8_t type = CoreHelper::CoreVars().sys_memory_management_type;
    if (type != 2 && type != 3)
        return;
    if (CParserMgr::GetInstance().getParserCount() != 1 || path == target.getCurScriptFilepath())
        return;
    ZAV_LOG(L"\nReleaseUnusedMemory: 2 (on jump).");
    Execute_releaseUnusedMemory(ParseInfo::CreateFromLine(L""));
}

// Goes to the target once the file is loaded; 19 or 12 from the fetch otherwise.
std::optional<CommandResult> PrepareScriptJump(const Parser& target, JumpTarget& jump, const std::wstring& targetText)
{
    jump.scriptJump = true;
    jump.path = EvalZavPath(L"Scripts/", targetText);
    if (auto fetching = FetchScript(jump.path))
        return fetching;
    ReleaseMemoryOnScriptChange(target, jump.path);
    return std::nullopt;
}

// Drops the resume place of a partly run line (and with fullReset the script-local state), then
// moves. False when the move failed; the warp has logged why.
bool Warp(Parser& target, const JumpTarget& jump, bool fullReset)
{
    target.ResetForJump(fullReset);
    if (jump.scriptJump)
        return target.warp_to_script(jump.path, jump.bookmark);
    return target.warp_to_bookmark(jump.bookmark);
}

// The base parser of the screen space a final jump lands on: walking down from the top, the first
// screen space a return to the main script may not pass over (the bottom one when all may be).
std::optional<CommandResult> FindFloor(std::shared_ptr<Parser>& target, std::wstring& floorName)
{
    std::wstring finaljump_floor_screenspace;
    if (CoreHelper::SysVars_Exists()) {
        const SysVars::ScreenspaceStack& stack = CoreHelper::SysVars().screenSpaceStack.getCurVal();
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            const std::shared_ptr<Screenspace>& screenspace = *it;
            if (!screenspace)
                continue;
            std::shared_ptr<Parser> p_targetParser =
                CParserMgr::GetInstance().GetParserWithUniqueId_Optional(screenspace->source_parser_unique_id);
            if (!p_targetParser) {
                CHECK(p_targetParser);
                return CommandResult::failure_error_handled;
            }
            target = std::move(p_targetParser);
            finaljump_floor_screenspace = screenspace->getName();
            if (!screenspace->can_ignore_on_return_to_main)
                break;
        }
    }
    if (finaljump_floor_screenspace.empty()) {
        CHECK(!finaljump_floor_screenspace.empty());
        return CommandResult::failure_error_handled;
    }
    floorName = std::move(finaljump_floor_screenspace);
    return std::nullopt;
}

}  // namespace

CommandResult HandleJump(const ParseInfo& info, bool finaljump)
{
    if (auto refused = RefusedWithoutEffect())
        return *refused;
    if (!CParserMgr::Exists())
        return CommandResult::error_invalid_source_parser;
    CParserMgr& parsers = CParserMgr::GetInstance();

    if (const std::optional<int32_t> locked = parsers.unique_script_locked();
        locked && *locked != info.source_parser_unique_id) {
        ZAV_LOG_ERROR(L"unique_script_locked at id: {}. attempting jump from id: {}. invalid", *locked,
                      info.source_parser_unique_id);
        return CommandResult::failure_error_handled;
    }
    if (info.source_parser_unique_id < 0)
        return CommandResult::error_invalid_source_parser;

    std::shared_ptr<Parser> target;
    std::wstring floorName;
    if (finaljump) {
        if (auto refused = CmdHandlers::RequirePlayMode())
            return *refused;
        if (auto failed = FindFloor(target, floorName))
            return *failed;
    } else {
        target = parsers.GetParserWithUniqueId_Optional(info.source_parser_unique_id);
        if (!target) {
            ZAV_LOG_WARNING(L"jump wanted for parser id: {}. parser doesn't exist.", info.source_parser_unique_id);
            return CommandResult::failure_error_handled;
        }
    }
    if (WaitsForStateUpdate(*target))
        return CommandResult::failure_error_handled;

    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 2)
        return CommandResult::error_invalid_input;
    const std::wstring targetText = CVarParserMgr::EvaluateArgument(tokens[1]);

    JumpTarget jump;
    if (CCommandHelper::tokenIsCmdOption(targetText, L"current")) {
        jump.scriptJump = true;
        jump.path = target->getCurScriptFilepath();
    } else if (NamesScriptFile(targetText)) {
        if (auto fetching = PrepareScriptJump(*target, jump, targetText))
            return *fetching;
    } else {
        jump.path = target->getCurScriptFilepath();
        jump.bookmark = targetText;
        jump.values = TokensFrom(tokens, 2);
    }
    if (jump.scriptJump) {
        if (tokens.size() >= 3)
            jump.bookmark = CVarParserMgr::EvaluateArgument(tokens[2]);
        jump.values = TokensFrom(tokens, 3);
    }
    const std::wstring callText = Parser::JoinCommandLine(jump.path.GetFilepathFromTop(), jump.bookmark, jump.values);

    if (!Warp(*target, jump, jump.scriptJump || finaljump)) {
        // A missing bookmark of its own script: the parser reads on from where it stood.
        if (!jump.scriptJump)
            target->setParserState(ParserState::PARSE_CONT);
        return CommandResult::failure_error_handled;
    }
    if (!target->PushScriptVarValues(jump.values))
        return CommandResult::failure_error_handled;

    if (finaljump) {
        parsers.pop_all_parsers_above_screenspace(floorName);
        target->_custom_id.setCurVal(callText);
    }
    // Also ends any wait the parser stood in, so a jump from a button or a key trigger moves it on.
    target->setParserState(ParserState::PARSE_CONT);
    return CommandResult::success;
}

// Its line only marks a place for the jumps.
CommandResult Execute_bookmark(const ParseInfo&) { return CommandResult::success; }

CommandResult Execute_jump(const ParseInfo& info) { return HandleJump(info, false); }

CommandResult Execute_finaljump(const ParseInfo& info) { return HandleJump(info, true); }

CommandResult Execute_srcScriptJump(const ParseInfo& info)
{
    if (auto refused = RefusedWithoutEffect())
        return *refused;
    const std::vector<std::wstring>& tokens = info.tokens;
    // An index without a target has nowhere to go.
    if (tokens.size() < 3 || !NHelper::checkArgsAreWholeNumbers(tokens, {1}))
        return CommandResult::error_invalid_input;
    // Read up to the point: a fraction is cut off.
    const auto index = static_cast<int32_t>(std::wcstol(tokens[1].c_str(), nullptr, 10));

    if (!CParserMgr::Exists())
        return CommandResult::error_invalid_source_parser;
    const std::shared_ptr<Parser> target = CParserMgr::GetInstance().GetParserAtIndex_Optional(index);
    if (!target) {
        ZAV_LOG_ERROR(L"script with source idx: {} doesn't exist.", index);
        return CommandResult::failure_error_handled;
    }
    if (WaitsForStateUpdate(*target))
        return CommandResult::failure_error_handled;

    const std::wstring targetText = CVarParserMgr::EvaluateArgument(tokens[2]);
    JumpTarget jump;
    if (NamesScriptFile(targetText)) {
        if (auto fetching = PrepareScriptJump(*target, jump, targetText))
            return *fetching;
        if (tokens.size() == 4)
            jump.bookmark = CVarParserMgr::EvaluateArgument(tokens[3]);
    } else {
        jump.bookmark = targetText;
    }
    // A failed move is reported, and the parser keeps its state: a wait it stands in goes on.
    if (!Warp(*target, jump, jump.scriptJump))
        return CommandResult::failure_error_handled;
    target->setParserState(ParserState::PARSE_CONT);
    return CommandResult::success;
}

}  // namespace zav::NCommands
