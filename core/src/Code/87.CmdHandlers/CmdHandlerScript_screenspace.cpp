// Handlers that open, rename and close screen spaces, and checkScriptIndex.
#include <memory>
#include <optional>
#include <string>

#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Location.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Colour.h"

namespace zav::NCommands {

namespace {

// A layer of that name is on the stack already; reported.
bool SpaceNameTaken(const SysVars::ScreenspaceStack& stack, const std::wstring& name)
{
    for (const auto& screenspace : stack)
        if (screenspace && screenspace->getName() == name) {
            ZAV_LOG_ERROR(L"screenspace: {} already exists", name);
            return true;
        }
    return false;
}

// An empty name fails the screen-space checks of every later frame: it is refused where it enters.
bool SpaceNameEmpty(const std::wstring& name)
{
    if (!name.empty())
        return false;
    CLogMgr::Log(CLogMgr::error, std::string_view("screenspace: the name cannot be empty"));
    return true;
}

// The parser of a line that opens a layer and the layer's name (token 1); the refusal instead.
std::optional<CommandResult> ReadSpaceLine(const ParseInfo& info, std::shared_ptr<Parser>& source, std::wstring& name)
{
    source = CmdHandlers::SourceParser(info);
    if (!source)
        return CommandResult::failure_script_only;
    name = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    if (SpaceNameEmpty(name))
        return CommandResult::error_invalid_input;
    return std::nullopt;
}

}  // namespace

CommandResult Execute_screenSpaceStart(const ParseInfo& info)
{
    std::shared_ptr<Parser> source;
    std::wstring name;
    if (const auto refused = ReadSpaceLine(info, source, name))
        return *refused;
    SysVars& vars = CoreHelper::SysVars();
    if (SpaceNameTaken(vars.screenSpaceStack.getCurVal(), name))
        return CommandResult::failure_error_handled;

    const bool freeOnReturn = CCommandHelper::tokenIsCmdOption(info.tokens.back(), L"freeOnReturnToMain");
    auto screenspace =
        std::make_shared<Screenspace>(NType::screenspace, name, Screenspace::Properties{source->unique_id, freeOnReturn});
    vars.screenSpaceStack.getCurValMod().push_back(screenspace);
    // The hidden form is faded in later (screenIn).
    if (CColour* colour = screenspace->GetState().TryGetComponent<CColour>())
        colour->SetAlpha(NHelper::checkStringEndsInZero(info.tokens[0]) ? CoreMath::Colour::ValZero
                                                                         : CoreMath::Colour::ValOne);

    CParserMgr::GetInstance().UpdateBaseParserIndex();
    // Queued work such as a key-trigger run belongs to the layer below.
    if (CoreMgr::Exists())
        CoreMgr::GetInstance().ClearEventFunctions({});
    return CommandResult::success;
}

CommandResult Execute_screenSpaceOverwrite(const ParseInfo& info)
{
    std::shared_ptr<Parser> source;
    std::wstring name;
    if (const auto refused = ReadSpaceLine(info, source, name))
        return *refused;
    SysVars& vars = CoreHelper::SysVars();
    const SysVars::ScreenspaceStack& stack = vars.screenSpaceStack.getCurVal();
    if (stack.size() < 2) {
        CLogMgr::Log(CLogMgr::error, std::string_view("cannot overwrite vn_screen_space_main"));
        return CommandResult::failure_error_handled;
    }
    if (SpaceNameTaken(stack, name))
        return CommandResult::failure_error_handled;
    if (!stack.back() || stack.back()->source_parser_unique_id != source->unique_id) {
        CLogMgr::Log(CLogMgr::error, std::string_view("attempting to overwrite screenspace from different script"));
        return CommandResult::failure_error_handled;
    }

    // Checked above: only now does the line get its own entry of the stack.
    const std::shared_ptr<Screenspace> current = vars.screenSpaceStack.getCurValMod().back();
    sScreenspace& state = current->GetState(NStateGetMethod::PUSH);
    current->setName(name);
    // The old names stay, so the objects made under them stay in this layer.
    state._aliases.insert(name);
    if (CLocation* location = state.TryGetComponent<CLocation>())
        location->SetToCurrent();

    if (CoreMgr::Exists())
        CoreMgr::GetInstance().ClearEventFunctions({});
    return CommandResult::success;
}

CommandResult Execute_screenSpaceFin(const ParseInfo& info)
{
    // Any script may close the current screen space; only the name must match.
    const std::wstring name = CVarParserMgr::EvaluateArgument(info.tokens[1]);
    SysVars& vars = CoreHelper::SysVars();
    const SysVars::ScreenspaceStack& stack = vars.screenSpaceStack.getCurVal();
    const std::wstring top = stack.empty() || !stack.back() ? std::wstring() : stack.back()->getName();
    if (top != name) {
        ZAV_LOG_ERROR(L"screenspace: {} does not match: {}", top, name);
        return CommandResult::failure_error_handled;
    }
    if (stack.size() < 2) {
        CLogMgr::Log(CLogMgr::error, std::string_view("cannot pop vn_screen_space_main"));
        return CommandResult::failure_error_handled;
    }

    vars.screenSpaceStack.getCurValMod().pop_back();
    if (CParserMgr::Exists())
        CParserMgr::GetInstance().UpdateBaseParserIndex();
    // A pending dialog result still belongs to the script waiting for it.
    if (CoreMgr::Exists())
        CoreMgr::GetInstance().ClearEventFunctions({EventFunctionKind::dialog});
    return CommandResult::success;
}

CommandResult Execute_checkScriptIndex(const ParseInfo& info)
{
    if (auto refused = CmdHandlers::RequirePlayMode())
        return *refused;
    if (auto refused = CmdHandlers::RequireScriptLine())
        return *refused;
    const Parser* parsing = CParserMgr::GetInstance().CurParser_Parsing_Optional();
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {1}))
        return CommandResult::error_invalid_input;
    const int32_t wanted = CmdHandlers::TokenToInt(info.tokens[1]);
    if (parsing->parserIdx == wanted)
        return CommandResult::success;
    ZAV_LOG_ERROR(L"[Execute_CheckParserIndex] cur parser idx:{} (wanted idx:{})", parsing->parserIdx, wanted);
    return CommandResult::failure_error_handled;
}

}  // namespace zav::NCommands
