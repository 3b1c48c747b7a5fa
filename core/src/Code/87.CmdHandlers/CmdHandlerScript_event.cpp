// Handlers of the script events and state loops: event registers the line an engine event runs,
// stateLoop gives an object a state machine kept running as a parallel script, state switches it.
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/System/StateLoop/NStateLoop.h"
#include "Code/81.Components/Node.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/VNLayerMgr/VNLayerMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// The engine raises "load" and "rollback" under the commands' built-in names: any name those
// commands accept, localised ones included, registers under it.
std::wstring EventName(const std::wstring& token)
{
    if (!CCommandMgr::Exists())
        return token;
    CommandList& commands = CCommandMgr::GetInstance().Commands();
    for (const auto& command : {commands.rollback, commands.load})
        if (command->tokenEquals(token))
            return command->getCommandTokenOrigin();
    return token;
}

}  // namespace

CommandResult Execute_event(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 4)
        return CommandResult::error_invalid_input;
    if (!CVNLayerMgr::Exists()) {
        CHECK(CVNLayerMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    // The engine raises every event as type 1; a line of type 0 is kept but never started.
    const int32_t type = CCommandHelper::tokenIsCmdOption(tokens[2], L"after") ? 1 : 0;
    // Evaluated when the event runs. A line written as one quoted token (to hold a '|' or spaces)
    // loses its quotes, as a timer's does, or it would run as a text line.
    const std::wstring command =
        tokens.size() == 4 ? NHelper::RemoveQuotes(tokens[3]) : ParseHandler::JoinTokensFrom(tokens, 3);
    CVNLayerMgr::GetInstance().SetScriptEvent(EventName(tokens[1]), type, command);
    return CommandResult::success;
}

CommandResult Execute_stateLoop(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 4)
        return CommandResult::error_invalid_input;
    const std::wstring parentName = CVarParserMgr::EvaluateArgument(tokens[1]);
    const std::shared_ptr<NObj> parent = CObjHelper::getObjWithName(parentName);
    if (!parent) {
        ZAV_LOG_ERROR(L"parent: '{}' does not exist", parentName);
        return CommandResult::failure_error_handled;
    }

    const std::wstring path = CVarParserMgr::EvaluateArgument(tokens[2]);
    if (!CStreamLoadMgr::Exists()) {
        CHECK(CStreamLoadMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    if (const auto fetching = CStreamLoadMgr::GetInstance().TriggerFetchResources_IfNeeded({EvalZavPath(L"Scripts/", path)}))
        return *fetching;

    const std::wstring prefix = CVarParserMgr::EvaluateArgument(tokens[3]);
    const std::wstring state = tokens.size() > 4 ? CVarParserMgr::EvaluateArgument(tokens[4]) : std::wstring();

    const std::wstring loopName = parentName + L"_loop";
    const CObjHelper::ObjSearchResult older = CObjHelper::getObjWithName_andOfType(loopName, {NType::state_loop}, true);
    if (!older.is_valid_search)
        return CommandResult::failure_error_handled;
    if (older.foundEntity) {
        ZAV_LOG_ERROR(L"cannot overwrite existing state_loop: '{}'", loopName);
        return CommandResult::failure_error_handled;
    }
    // Checked now: a start that cannot find its bookmark would be tried again at every fixed step.
    if (!NStateLoop::ScriptHoldsBookmark(path, prefix + state)) {
        ZAV_LOG_ERROR(L"bookmark: '{}' does not exist in: '{}'", prefix + state, path);
        return CommandResult::failure_error_handled;
    }

    const std::shared_ptr<NStateLoop> loop = NStateLoop::Create(loopName, parentName, path, prefix, state);
    if (!loop)
        return CommandResult::failure_error_handled;
    if (!parent->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(loop)) {
        CHECK_FAILED("parent->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(obj)");
        return CommandResult::failure_error_handled;
    }
    return CommandResult::success;
}

CommandResult Execute_state(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 3)
        return CommandResult::error_invalid_input;
    const std::shared_ptr<NObj> parent = CObjHelper::getObjWithName(CVarParserMgr::EvaluateArgument(tokens[1]));
    if (!parent)
        return CommandResult::failure_no_error;
    const std::wstring state = CVarParserMgr::EvaluateArgument(tokens[2]);
    const CNode* node = parent->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
    if (!node)
        return CommandResult::failure_no_error;
    // A copy: the state change may reach back into the tree.
    const std::vector<std::shared_ptr<NObj>> children = node->GetChildren();
    for (const std::shared_ptr<NObj>& child : children) {
        if (!child || child->getNType() != NType::state_loop)
            continue;
        if (auto* loop = dynamic_cast<NStateLoop*>(child.get()))
            loop->SetState(state);
        return CommandResult::success;
    }
    return CommandResult::failure_no_error;
}

}  // namespace zav::NCommands
