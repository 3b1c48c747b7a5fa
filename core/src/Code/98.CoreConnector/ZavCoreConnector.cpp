/*
 * Moves the engine between editing, playing and paused for an editor host. A request enters at
 * TogglePlay_Internal, which hands it to one function per target state; these keep the play-mode
 * flag, the engine state and the trigger line in step. Starting to play pushes a copy of the VN
 * state, so the count goes from 1 to 2, and returning to editing reverts that copy and cuts the
 * scene back to the remembered line through ResetToLine.
 */
#include "Code/98.CoreConnector/ZavCoreConnector.h"

#include <memory>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav::ZavCoreConnector {

namespace {

// The line comes in as an argument because __LINE__ used in here would name this function, not the
// check that failed. The result is false, so a caller can report and leave in one statement.
bool Refused(const char* expression, int line)
{
    ReportFailedCheck(expression, __FILE__, line, "TogglePlay_Internal", {});
    return false;
}

bool Switched(ZavEditor::EditorState state)
{
    ZAV_LOG("[TogglePlay] Updating editor state to: {}", static_cast<int>(state));
    return true;
}

// The pointer is borrowed from the parser manager and is null when there is no manager or no main
// parser, so callers test it before use.
Parser* MainParser()
{
    return CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser()
               ? CParserMgr::GetInstance().GetParsers().front().get()
               : nullptr;
}

void ResetClocks()
{
    if (CTimeMgr::Exists())
        CTimeMgr::GetInstance().ResetClocks();
}

bool StartPlaying(CoreVariables& corevars)
{
    if (corevars.gameplaymode.load()) {
        // Resuming from pause keeps the state copy and the trigger line of the running game;
        // asking to play while already playing changes nothing.
        if (corevars.engineState == EngineState::normal)
            return true;
        if (corevars.engineState != EngineState::paused)
            return Refused("engineState == zav::EngineState::paused", __LINE__);
        corevars.engineState = EngineState::normal;
        if (CInputMgr::Exists())
            CInputMgr::GetInstance().ReleaseAllKeys();
        return Switched(ZavEditor::EditorState::playing);
    }
    // Exactly one state means that no play copy is on the stack yet.
    if (CoreHelper::GetVNStateCount() != 1)
        return Refused("state_count == 1", __LINE__);

    Parser* mainParser = MainParser();
    corevars.gamemode_triggerline = mainParser ? mainParser->readlineno : 0;
    corevars.engineState = EngineState::normal;
    // From here every line-tracked write lands on the trigger line plus one.
    corevars.gameplaymode = true;
    CoreHelper::PushVNStateCopy();

    // The copy gave every object a record at the play-mode key.
    const std::shared_ptr<NRoot>& root = CoreHelper::Entities().pRoot;
    // A mismatch here is only reported; play starts all the same.
    if (!root || root->GetStateCurLine() != corevars.gamemode_triggerline + 1)
        Refused("root->GetStateCurLine() == corevars.gamemode_triggerline + 1", __LINE__);

    // The first step must not see the time spent editing.
    ResetClocks();
    if (mainParser)
        mainParser->setParserState(ParserState::PARSE_CONT);
    return Switched(ZavEditor::EditorState::playing);
}

bool Pause(CoreVariables& corevars)
{
    if (corevars.engineState == EngineState::paused)
        return true;
    if (corevars.engineState != EngineState::normal)
        return Refused("engineState == zav::EngineState::normal", __LINE__);
    corevars.engineState = EngineState::paused;
    return Switched(ZavEditor::EditorState::paused);
}

bool ReturnToEditing(CoreVariables& corevars)
{
    if (!corevars.gameplaymode.load())
        return true;
    // The editing state and its play copy must both be there, or the revert would not end at the
    // editing state.
    if (CoreHelper::GetVNStateCount() != 2)
        return Refused("state_count == 2", __LINE__);
    corevars.engineState = EngineState::normal;
    CoreHelper::RevertVNState();
    corevars.gameplaymode = false;
    // Needs the trigger line before it is set to -1: with -1, ResetToLine would go to the start of
    // the script and clear the backlog.
    ResetToLine(corevars.gamemode_triggerline);
    corevars.gamemode_triggerline = -1;
    ResetClocks();
    Release_UnusedResources(false);
    return Switched(ZavEditor::EditorState::editing);
}

}  // namespace

bool TogglePlay_Internal(ZavEditor::EditorState requested)
{
    CoreVariables& corevars = CoreHelper::CoreVars();
    if (corevars.app_type.load() == 1)
        return false;
    // There is no default branch, so a number cast to the enum that matches no state, such as 3,
    // falls through to the failed check below.
    switch (requested) {
    case ZavEditor::EditorState::playing: return StartPlaying(corevars);
    case ZavEditor::EditorState::paused: return Pause(corevars);
    case ZavEditor::EditorState::editing: return ReturnToEditing(corevars);
    }
    return Refused("false", __LINE__);
}

void ResetToLine(int32_t line)
{
    if (CParserMgr::Exists())
        CParserMgr::GetInstance().pop_to_MainParser();
    if (!CoreMgr::Exists())
        return;
    CoreMgr& core = CoreMgr::GetInstance();
    core.ClearEventFunctions({});
    // The line itself stays and everything after it goes: for 41 the parser jumps to 41 and
    // entities are removed from 42 on. For 0 or a negative line the parser jumps to 0 and removal
    // starts at 1.
    const int32_t firstLine = line <= 0 ? 1 : line + 1;
    if (Parser* mainParser = MainParser())
        mainParser->jump_to_line(firstLine - 1);
    // Cuts every tracked value back to the line.
    if (CoreHelper::SysVars_Exists())
        CoreHelper::SysVars().Update(0.0);
    core.RemoveEntitiesFromLine(firstLine);
    core.UpdateManagers(0.0);
    if (line <= 0 && CoreHelper::SysVars_Exists() && CoreHelper::Entities().pBacklog)
        CoreHelper::Entities().pBacklog->Clear();
}

}  // namespace zav::ZavCoreConnector
