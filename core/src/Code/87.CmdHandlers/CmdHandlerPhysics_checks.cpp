// Collision on and off, the entry allowance, and script lines run when collision groups meet:
// runPhysics, entryAllowance, onCollisionStart, onCollisionCont, onCollisionExit, onFaceCollision,
// clearCollisionChecks and removeCollisionChecks.
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/ColliderMgr/ColliderMgr.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// Gives null, after a reported check, when there is no collider manager, so callers must test the
// pointer. Commands that add a check turn null into a failure; those that remove checks still
// succeed.
CColliderMgr* Colliders()
{
    if (!CColliderMgr::Exists()) {
        CHECK(CColliderMgr::Exists());
        return nullptr;
    }
    return &CColliderMgr::GetInstance();
}

// Shared by the three contact commands. In `onCollisionStart player spikes script hurt` the first
// group is player, the second spikes, and everything from word 3 on is joined into the command
// `script hurt`.
CommandResult AddContactCheck(const ParseInfo& info, CColliderMgr::CollisionType type)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    // The line is evaluated from back to front: the command, then the second name, then the first.
    // onFaceCollision keeps the same order, which matters if evaluating a word has side effects.
    const std::wstring command = CVarParserMgr::EvaluateBrackets_IfExists(ParseHandler::JoinTokensFrom(tokens, 3));
    const std::wstring second = CVarParserMgr::EvaluateArgument(tokens[2]);
    const std::wstring first = CVarParserMgr::EvaluateArgument(tokens[1]);
    CColliderMgr* colliders = Colliders();
    return colliders && colliders->AddCollisionCheck(first, second, type, command, std::wstring())
               ? CommandResult::success
               : CommandResult::failure_error_handled;
}

}  // namespace

CommandResult Execute_runPhysics(const ParseInfo& info)
{
    // Tested first, so a misspelt word is refused instead of being taken for false by isTrueToken.
    if (!NHelper::checkArgsAreBool(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    CoreHelper::SysVars().run_physics.setCurVal(NHelper::isTrueToken(info.tokens[1]));
    return CommandResult::success;
}

CommandResult Execute_entryAllowance(const ParseInfo& info)
{
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    CoreHelper::SysVars().physics_entry_allowance.setCurVal(CmdHandlers::TokenToInt(info.tokens[1]));
    return CommandResult::success;
}

CommandResult Execute_onCollisionStart(const ParseInfo& info)
{
    return AddContactCheck(info, CColliderMgr::CollisionType::collision_start);
}

CommandResult Execute_onCollisionCont(const ParseInfo& info)
{
    return AddContactCheck(info, CColliderMgr::CollisionType::collision_continue);
}

CommandResult Execute_onCollisionExit(const ParseInfo& info)
{
    return AddContactCheck(info, CColliderMgr::CollisionType::collision_exit);
}

// Reads one or more side words after the two groups, then an optional quoted condition, then the
// command. The sides travel to the manager as a set of numbers: left 1, right 2, up 3, down 4.
CommandResult Execute_onFaceCollision(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::span<const std::wstring> view(tokens);
    // The sides in this order only: a side word out of order starts the command.
    std::unordered_set<int32_t> directions;
    // Index of the first word after the command and the two group names; it moves on only when a
    // side word matches.
    auto at = static_cast<int32_t>(3);
    int32_t side = 1;
    // side rises on every pass, at only on a match. For `left down`, left stores 1 and moves on,
    // right and up match nothing, and down stores 4, leaving at on word 5.
    for (const wchar_t* word : {L"left", L"right", L"up", L"down"}) {
        if (CCommandHelper::tokenIsCmdOption(view, at, word)) {
            directions.insert(side);
            ++at;
        }
        ++side;
    }
    if (directions.empty())
        return CommandResult::error_invalid_input;
    auto command_at = static_cast<size_t>(at);
    // Stays empty when no condition is given. `"a" script hit` gives condition a and command
    // `script hit`, while a lone `"script hit"` is the command itself.
    std::wstring condition;
    // A quoted word with more after it is the condition; a quoted last word is the command.
    if (command_at + 1 < tokens.size() && NHelper::checkArgsAreQuotes(tokens, {at})) {
        condition = CVarParserMgr::EvaluateBrackets_IfExists(tokens[command_at]);
        ++command_at;
    }
    const std::wstring command = CVarParserMgr::EvaluateBrackets_IfExists(ParseHandler::JoinTokensFrom(tokens, command_at));
    const std::wstring second = CVarParserMgr::EvaluateArgument(tokens[2]);
    const std::wstring first = CVarParserMgr::EvaluateArgument(tokens[1]);
    CColliderMgr* colliders = Colliders();
    return colliders && colliders->AddFaceCollisionCheck(first, second, command, condition, directions)
               ? CommandResult::success
               : CommandResult::failure_error_handled;
}

// Succeeds even without a collider manager, since there are then no checks to clear.
CommandResult Execute_clearCollisionChecks(const ParseInfo& /*info*/)
{
    if (CColliderMgr* colliders = Colliders())
        colliders->ClearCollisionChecks();
    return CommandResult::success;
}

// The two names are passed on in the order they are written, the same order in which the adding
// commands hand them over.
CommandResult Execute_removeCollisionChecks(const ParseInfo& info)
{
    const std::wstring second = CVarParserMgr::EvaluateArgument(info.tokens[2]);
    const std::wstring first = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    if (CColliderMgr* colliders = Colliders())
        colliders->RemoveCollisionChecks(first, second);
    return CommandResult::success;
}

}  // namespace zav::NCommands
