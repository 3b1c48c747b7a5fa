/*
 * Binds script functions to key states and turns the current frame's key states into script lines.
 * Bindings live in the keyTriggers system variable, by key name and then by state. The two
 * ExecuteTriggers passes pick keys from the frame data and QueueTrigger pushes an event for each,
 * marking the key consumed so that a later pass skips it. When the event runs, ExecuteTrigger
 * looks the binding up again and hands its function to the parser manager as a temporary line.
 */
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParseInfo_temporary.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

// Returns null when the system variables, the table, the key or the state is missing. The pointer
// leads into the table itself, so it must not be kept across ClearTriggers.
const CInputMgr::TriggerRecord* FindTrigger(const std::wstring& key, KeyState state)
{
    if (!CoreHelper::SysVars_Exists())
        return nullptr;
    const SysVars::KeyTable* table = CoreHelper::SysVars().keyTriggers.getCurVal().find();
    if (!table)
        return nullptr;
    const auto states = table->find(key);
    if (states == table->end())
        return nullptr;
    const auto record = states->second.find(state);
    return record == states->second.end() ? nullptr : &record->second;
}

bool TriggersActive()
{
    return CoreHelper::CoreVars().gameplaymode.load() && CoreHelper::SysVars_Exists()
           && CoreHelper::SysVars().keyTriggersActive.getCurVal();
}

// Input belongs to the topmost main-stack script, never to a parallel one above it.
Parser* TopParser()
{
    if (!CParserMgr::Exists() || !CParserMgr::GetInstance().HasMainParser())
        return nullptr;
    return CParserMgr::GetInstance().TopMostParser();
}

}  // namespace

bool CInputMgr::IsInputLocked()
{
    if (!CoreHelper::SysVars_Exists())
        return false;
    const bool* locked = CoreHelper::SysVars().input_locked.getCurVal().find();
    return locked != nullptr && *locked;
}

// Binding the same key and state again replaces the earlier function. An empty function is stored
// as well, but HasTrigger treats it as unbound.
bool CInputMgr::AddTrigger(const std::wstring& key, KeyState state, const TriggerRecord& record)
{
    if (!IsZavKey(key)) {
        ZAV_LOG_ERROR(L"invalid zavkey: '{}'", key);
        return false;
    }
    TriggerRecord& bound = CoreHelper::SysVars().keyTriggers.getCurValMod().value()[key][state];
    bound.trigger_function = record.trigger_function;
    bound.created_at = record.created_at;
    return true;
}

// A free camera mode other than 0 hides all bindings, both when keys are queued and when a queued
// event runs.
bool CInputMgr::HasTrigger(const std::wstring& key, KeyState state) const
{
    if (CCameraMgr::Exists() && CCameraMgr::GetInstance().GetFreeCameraMode() != 0)
        return false;
    const TriggerRecord* record = FindTrigger(key, state);
    return record != nullptr && !record->trigger_function.empty();
}

void CInputMgr::ClearTriggers() { CoreHelper::SysVars().keyTriggers.getCurValMod().value().clear(); }

void CInputMgr::QueueTrigger(const std::wstring& key, KeyStateInfo& info)
{
    if (CoreMgr::Exists()) {
        // The state is captured by value because the event outlives this use of info, which may
        // have changed by the time it runs. The id holds the key but not the state.
        CoreMgr::GetInstance().PushEventFunction_immediate(
            EventFunction::KeyTrigger(L"key:" + key,
                                      [key, state = info.state] {
                                          if (CInputMgr::Exists())
                                              CInputMgr::GetInstance().ExecuteTrigger(key, state);
                                      }),
            EventFunctionPushMode::unique_id);
    }
    info.consumed = true;
}

void CInputMgr::ExecuteTriggers()
{
    if (CoreHelper::CoreVars().gameover.load() || !TriggersActive())
        return;
    FrameData& data = CurFrameData();
    // A left click a clickable took is the object's, not a trigger's.
    if (data.click_taken)
        data.zavkey_states[L"l.click"].consumed = true;
    if (Parser* top = TopParser()) {
        KeyStateInfo& right = data.zavkey_states[L"r.click"];
        // Consuming the click here keeps the loop below from also queueing an "r.click" trigger
        // for the press that ended the movie wait.
        if (right.state == KeyState::down && top->getParserState() == ParserState::WAIT_MOVIEFIN_FREE) {
            ZAV_LOG("UpdateMouse::END MOVIE");
            top->setParserState(ParserState::PARSE_CONT);
            right.consumed = true;
        }
        // Typed text is no key command.
        if (top->getParserState() == ParserState::WAIT_TEXTINPUT)
            return;
    }
    for (auto& [name, info] : data.zavkey_states) {
        // Keys in state pressed are left to ExecuteTriggers_Pressed, so the two passes never queue
        // the same state.
        if (info.consumed || info.state == KeyState::pressed || info.state == KeyState::none
            || !HasTrigger(name, info.state))
            continue;
        QueueTrigger(name, info);
    }
    // Set even when no key was queued, but not when one of the early returns above was taken.
    _keyriggers_triggered_this_frame = true;
}

// Unlike ExecuteTriggers, this pass tests neither gameover nor the parser's state.
void CInputMgr::ExecuteTriggers_Pressed()
{
    if (!TriggersActive())
        return;
    for (auto& [name, info] : CurFrameData().zavkey_states) {
        if (info.consumed || info.state != KeyState::pressed || !HasTrigger(name, info.state))
            continue;
        QueueTrigger(name, info);
    }
    _keyriggers_triggered_this_frame = true;
}

void CInputMgr::ExecuteTrigger(const std::wstring& key, KeyState state)
{
    // Checked again because things may have changed since the key was queued. The input lock is
    // tested only here, so a locked key is still consumed although its function does not run.
    if (!CoreHelper::CoreVars().gameplaymode.load() || !HasTrigger(key, state) || IsInputLocked())
        return;
    const TriggerRecord* record = FindTrigger(key, state);
    if (!record || !CParserMgr::Exists())
        return;
    ParseInfo_temporary line;
    line.source = fmt::format(L"key: '{}' state: '{}'", key, KeyStateToString(state));
    line.line = NHelper::RemoveQuotes(record->trigger_function);
    line.parse_type = ParseType::non_script;
    line.source_parser_unique_id = -1;
    CParserMgr::GetInstance().PushParseInfo_temporary(std::move(line), true);
}

}  // namespace zav
