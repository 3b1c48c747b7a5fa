#include "Code/81.Components/Clickable/Clickable.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/PickingMgr/PickingMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The left click is down in this step: down, pressed_start or pressed.
bool ClickDown()
{
    if (!CInputMgr::Exists())
        return false;
    const KeyState state = CInputMgr::GetInstance().GetZavKeyStateInfo(L"l.click").state;
    return state == KeyState::down || state == KeyState::pressed_start || state == KeyState::pressed;
}

// The left click went down in this step: whatever the pointer is on now is what it pressed.
bool ClickStarts()
{
    return CInputMgr::Exists() && CInputMgr::GetInstance().GetZavKeyStateInfo(L"l.click").state == KeyState::down;
}

// Key triggers on "l.click" stay silent in this step.
void TakeClick()
{
    if (CInputMgr::Exists())
        CInputMgr::GetInstance().CurFrameData().click_taken = true;
}

// The clicked-up line is queued and has not run to its end. A finished line stays queued until the
// parser manager's next prune, which comes after the object pass: it no longer holds the object.
bool ClickedUpLinePending(int32_t id)
{
    if (!CParserMgr::Exists())
        return false;
    for (const ParseInfo_temporary& temporary : CParserMgr::GetInstance().GetTemporaries())
        if (temporary.unique_id == id)
            return temporary.continue_parsing_command_index.has_value();
    return false;
}

// A copy runs, so a callback may replace itself.
void Call(const std::function<void()>& callback)
{
    if (callback) {
        const std::function<void()> run = callback;
        run();
    }
}

// The picked candidate's action: runs the command for the parser that created the owner and, for a
// click, releases that parser's button wait.
void RunCandidate(int32_t source, const ParseHandler::ParseInfo& line, const std::wstring& owner, bool clicked_up)
{
    if (!CParserMgr::Exists())
        return;
    CParserMgr& parsers = CParserMgr::GetInstance();
    // A script that has returned cannot wait for its button's line: the line then runs for the base
    // parser of the screen space, as the touch lines do, instead of being refused.
    const bool block = clicked_up && parsers.GetParserWithUniqueId_Optional(source) != nullptr;
    const std::optional<int32_t> id = ParseHandler::RunAsTemporary(line, source, block);
    if (!clicked_up)
        return;
    if (id) {
        if (const std::shared_ptr<NObj> obj = CObjHelper::getObjWithName(owner))
            if (CClickable* clickable = obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CClickable>())
                clickable->GetData().waiting_for_parse_info_id = *id;
    }
    const std::shared_ptr<Parser> parser = parsers.GetParserWithUniqueId_Optional(source);
    if (!parser || parser->getParserState() != ParserState::WAIT_BTNSEL)
        return;
    const std::wstring prefix = parser->GetWaitBtnPrefix();
    if (!prefix.empty() && !owner.starts_with(prefix))
        return;
    if (!CoreMgr::Exists())
        return;
    CoreMgr::GetInstance().PushEventFunction(
        EventFunction::Persistent(fmt::format(L"{}: ParserState::WAIT_BTNSEL release", owner),
                                  [source] {
                                      if (!CParserMgr::Exists())
                                          return;
                                      const std::shared_ptr<Parser> waiting =
                                          CParserMgr::GetInstance().GetParserWithUniqueId_Optional(source);
                                      if (!waiting)
                                          return;
                                      waiting->wait_btn_prefix.getCurValMod().clear();
                                      waiting->setParserState(ParserState::PARSE_CONT);
                                  }),
        EventFunctionPushMode::unique_id);
}

}  // namespace

CClickable::CClickable() { _data.touch_mode = static_cast<TouchMode>(CoreHelper::CoreVars().input_type); }

bool CClickable::UpdateInput()
{
    if (_data.state_forced) {
        const State forced = *_data.state_forced;
        UpdateState(forced);
        // A forced press is one whole click, after which the object stays clicked up.
        if (forced == State::pressed) {
            UpdateState(State::clicked_up);
            _data.state_forced = State::clicked_up;
        }
        return true;
    }
    if (CCameraMgr::Exists() && CCameraMgr::GetInstance().GetFreeCameraMode() != 0) {
        UpdateState(State::untouched);
        return true;
    }
    NObj* owner = Is_InsideContainer() ? GetContainer()->GetOwnerObj() : nullptr;
    if (owner && owner->IsTerminatedOrEnding()) {
        UpdateState(State::untouched);
        return true;
    }
    if (!CanTouch())
        return false;
    switch (_data.touch_mode) {
    case TouchMode::mouse:
        UpdatePointer(false);
        return true;
    case TouchMode::touch:
        UpdatePointer(true);
        return true;
    }
    CHECK(false);
    return false;
}

bool CClickable::CanTouch()
{
    if (!CoreHelper::SysVars_Exists() || !Is_InsideContainer())
        return true;
    if (SysVars::GetCurrentScreenspaceName() != _data.screenspace_name)
        return false;
    if (CInputMgr::IsInputLocked())
        return false;
    if (NObj* owner = GetContainer()->GetOwnerObj()) {
        if (owner->IsTerminatedOrEnding())
            return false;
        const NState_Abstract& record = owner->GetAbstractState(NStateGetMethod::GET);
        if (const CLocation* location = record.TryGetComponent<CLocation>(); location && !location->IsInCurrentScreenspace())
            return false;
        if (const CColour* colour = record.TryGetComponent<CColour>(); colour && colour->GetVal().a < _data.touch_min_alpha)
            return false;
    }
    if (_data.waiting_for_parse_info_id) {
        if (ClickedUpLinePending(*_data.waiting_for_parse_info_id))
            return false;
        _data.waiting_for_parse_info_id.reset();
    }
    return true;
}

void CClickable::UpdatePointer(bool touch)
{
    const bool hit = _data.touch_test && _data.touch_test();
    const bool down = ClickDown();
    const State before = _data.state;
    const bool pressing = before == State::pressed || before == State::held;
    if (hit && down) {
        TakeClick();
        if (pressing) {
            UpdateState(State::held);
        } else if (!touch && before == State::touched) {
            UpdateState(State::pressed);
        } else if (ClickStarts() || (touch && before == State::untouched)) {
            // The press is on the object whether or not the pointer hovered it in an earlier step: it
            // may have arrived with the press, or come back right after the last click.
            UpdateState(State::touched);
            UpdateState(State::pressed);
        } else {
            // A press that starts off the object does not touch it until released.
            UpdateState(State::untouched);
        }
    } else if (hit && (pressing || !touch)) {
        // Without a touch there is no hovering.
        UpdateState(pressing ? State::clicked_up : State::touched);
    } else if (pressing && _data.keep_pressed_outside) {
        if (down)
            TakeClick();
        UpdateState(down ? State::held : State::clicked_up);
    } else {
        UpdateState(State::untouched);
    }
}

void CClickable::UpdateState(const State& state)
{
    const State entered = state;
    if (entered != State::held && entered == _data.state)
        return;
    _data.state_prev = _data.state;
    _data.state = entered;
    // The callbacks may write the record: the command is chosen from it afterwards.
    std::wstring command;
    switch (entered) {
    case State::untouched:
        Call(_data.on_untouched);
        if (_data.state_prev != State::untouched)
            command = _data.on_touch_exit_zav_command;
        break;
    case State::touched:
        Call(_data.on_touched);
        if (_data.state_prev == State::untouched)
            command = _data.on_touch_start_zav_command;
        break;
    case State::pressed:
        Call(_data.on_pressed);
        break;
    case State::held:
        Call(_data.on_held);
        break;
    case State::clicked_up:
        Call(_data.on_clicked_up);
        command = _data.on_clicked_up_zav_command;
        break;
    }
    OfferCandidate(command, entered == State::clicked_up);
}

void CClickable::OfferCandidate(const std::wstring& command, bool clicked_up)
{
    // Outside gameplay (an editor) the commands never run.
    if (!CoreHelper::CoreVars().gameplaymode.load() || !Is_InsideContainer() || !CPickingMgr::Exists())
        return;
    NObj* owner = GetContainer()->GetOwnerObj();
    if (!owner)
        return;
    NState_Abstract& record = owner->GetAbstractState(NStateGetMethod::GET);
    CTransform* transform = record.TryGetComponent<CTransform>();
    if (!transform)
        return;
    // Variables take their values at the moment of the change, not when the line runs.
    const std::wstring evaluated =
        command.empty() || !CVarParserMgr::Exists() ? command : CVarParserMgr::GetInstance().EvaluateLine(command);
    const std::wstring name = owner->getName();
    const CLocation* location = record.TryGetComponent<CLocation>();
    const int32_t source = location ? location->parser_unique_id : -1;
    ParseHandler::ParseInfo line = ParseHandler::ParseInfo::CreateFromLine(name, evaluated);
    line.made_at = owner->MadeHere(L"button");
    CPickingMgr::GetInstance().AddCandidate(
        {name, transform->GetWorldR(),
         [source, line = std::move(line), name, clicked_up] { RunCandidate(source, line, name, clicked_up); }});
}

}  // namespace zav
