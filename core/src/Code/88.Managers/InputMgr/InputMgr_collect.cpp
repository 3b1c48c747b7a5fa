/*
 * Runs the input frame: events set raw flags and the pointer, EndFrame turns the flags into key
 * states, and StartFrame clears the marks and opens the next frame. The raw flags are one set for
 * the devices, while key states belong to a screen space. Once _keyriggers_triggered_this_frame is
 * set, the event methods and ReleaseAllKeys refuse changes until StartFrame, so the input stays as
 * the queued triggers found it. A change that has to wait, such as a second one of the same key,
 * goes to the core's event queue and comes back through the same method.
 */
#include <SDL.h>
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/InputMgr/InputDeviceState.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The raw-to-state step of a key: rows by state before, columns raw down and raw up.
KeyState NextState(KeyState state, TriggerKeyState raw)
{
    // A tap of one step runs down, up, none and never reaches pressed_start.
    const bool down = raw == TriggerKeyState::down;
    switch (state) {
    case KeyState::down:
        return down ? KeyState::pressed_start : KeyState::up;
    case KeyState::pressed_start:
    case KeyState::pressed:
        return down ? KeyState::pressed : KeyState::up;
    case KeyState::up:
    case KeyState::none:
        return down ? KeyState::down : KeyState::none;
    }
    return state;
}

TriggerKeyState RawOf(bool down) { return down ? TriggerKeyState::down : TriggerKeyState::up; }

}  // namespace

// Takes ownership. A null pointer is ignored, which keeps _device set from the constructor on;
// RefreshRawFromDevice uses it without a test.
void CInputMgr::SetDeviceState(std::unique_ptr<CInputDeviceState> device)
{
    if (device)
        _device = std::move(device);
}

void CInputMgr::UpdateZavKeyState(const std::wstring& key, const TriggerKeyState& raw)
{
    // A queued change that runs while this is set is refused like any other and is not queued
    // again.
    if (_keyriggers_triggered_this_frame) {
        CHECK(!_keyriggers_triggered_this_frame);
        return;
    }
    FrameData& data = CurFrameData();
    const auto iter = data.zavkey_states.find(key);
    if (iter == data.zavkey_states.end()) {
        CHECK(iter != data.zavkey_states.end());
        return;
    }
    RawKeyState& record = _raw_key_states[key];
    if (record.changed) {
        // One change per key and frame; later ones wait their turn, one per update step.
        const std::wstring text = fmt::format(L"UpdateZavKeyState. key: {} state: {}", key, KeyStateToString(raw));
        CLogMgr::Log(CLogMgr::normal, fmt::format(L"delegating. {}", text));
        if (CoreMgr::Exists()) {
            CoreMgr::GetInstance().PushEventFunction(
                EventFunction::Persistent(text,
                                          [key, raw] {
                                              if (CInputMgr::Exists())
                                                  CInputMgr::GetInstance().UpdateZavKeyState(key, raw);
                                          }),
                EventFunctionPushMode::append);
        }
        return;
    }
    record.raw = raw;
    record.changed = true;
    CLogMgr::Log(CLogMgr::normal,
                 fmt::format(L"UpdateZavKeyState. key: {} new state: {}", key, KeyStateToString(raw)));
}

void CInputMgr::UpdateImplKeyState(int32_t impl_keycode, TriggerKeyState raw)
{
    if (_keyriggers_triggered_this_frame) {
        CHECK(!_keyriggers_triggered_this_frame);
        return;
    }
    if (const std::wstring* name = ImplKeyName(impl_keycode)) {
        UpdateZavKeyState(*name, raw);
        return;
    }
    ZAV_LOG_WARNING("[UpdateImplKeyState] unhandled impl key: '{}', impl_keycode: '{}'", SDL_GetKeyName(impl_keycode),
                    impl_keycode);
}

void CInputMgr::UpdateMouseZavPosition(const CoreMath::Vector2f& window_position)
{
    if (_keyriggers_triggered_this_frame) {
        CHECK(!_keyriggers_triggered_this_frame);
        return;
    }
    // A press is matched against what is under the pointer when it comes: a move after it in the same
    // frame waits for the next step, as a second change of a key does.
    if (const auto click = _raw_key_states.find(L"l.click"); click != _raw_key_states.end() && click->second.changed &&
                                                              click->second.raw == TriggerKeyState::down &&
                                                              CoreMgr::Exists()) {
        // The captured position is still in window pixels and is mapped when the event runs. After
        // a press at (100, 100), a move to (300, 100) leaves the pointer at the press for this
        // step.
        CoreMgr::GetInstance().PushEventFunction(
            EventFunction::Persistent(L"UpdateMouseZavPosition after a press",
                                      [window_position] {
                                          if (CInputMgr::Exists())
                                              CInputMgr::GetInstance().UpdateMouseZavPosition(window_position);
                                      }),
            EventFunctionPushMode::append);
        return;
    }
    // A minimised window or an unset render size maps nowhere: the last position stands.
    CoreMath::Vector2f position;
    if (!MapPosition(window_position, true, position))
        return;
    _mouse_moved_update = CoreHelper::CoreVars().core_update_frame_id;
    // Kept before the overwrite for the deltas: a move from (10, 20) to (15, 18) publishes 5 and
    // -2.
    const CoreMath::Vector2f old = _mouse_zav_position;
    _mouse_zav_position = position;
    PublishMouseVars({position.x() - old.x(), position.y() - old.y()});
}

// Corrects the flags of mouse buttons and keyboard keys only; the two wheel directions match no
// branch, so their flags stay as they were.
void CInputMgr::RefreshRawFromDevice()
{
    // One reading serves all three buttons; a mask of 5 means left and right are down.
    const uint32_t buttons = _device->MouseButtons();
    for (auto& [name, record] : _raw_key_states) {
        // A flag an event set in this frame is newer than the device's state: a press and release
        // within one frame would otherwise never be seen.
        if (record.changed)
            continue;
        if (name == L"l.click")
            record.raw = RawOf((buttons & 1u) != 0);
        else if (name == L"r.click")
            record.raw = RawOf((buttons & 4u) != 0);
        else if (name == L"wheel.click")
            record.raw = RawOf((buttons & 2u) != 0);
        else if (const auto codes = _zavkey_impl_codes.find(name); codes != _zavkey_impl_codes.end()) {
            // One held code is enough: "enter" stays down while either of its two keys is.
            bool down = false;
            for (const int32_t keycode : codes->second)
                down = down || _device->IsKeyDown(keycode);
            record.raw = RawOf(down);
        }
    }
}

void CInputMgr::UpdateFrameData_toRaw()
{
    // Comes before the pass, so a release that sent no event already ends the press in this step.
    if (CoreHelper::CoreVars().app_type == 1)
        RefreshRawFromDevice();
    FrameData& data = CurFrameData();
    for (auto& [name, record] : _raw_key_states) {
        const auto iter = data.zavkey_states.find(name);
        if (iter == data.zavkey_states.end()) {
            CHECK(iter != data.zavkey_states.end());
            return;
        }
        KeyStateInfo& info = iter->second;
        if (info.changed)
            continue;
        // A key held through a load stays idle while its flag is down. The first pass with the
        // flag up takes it off the list and goes on to NextState, which leaves none at none; the
        // next press then counts.
        if (_held_across_load.count(name) != 0) {
            if (record.raw == TriggerKeyState::down) {
                info.changed = true;
                continue;
            }
            _held_across_load.erase(name);
        }
        if ((name == L"wheel.up" || name == L"wheel.down") && info.state == KeyState::down) {
            // A wheel notch is down for exactly one step.
            record.raw = TriggerKeyState::up;
            info.state = KeyState::none;
            info.changed = true;
            continue;
        }
        if (static_cast<uint8_t>(info.state) <= static_cast<uint8_t>(KeyState::none)) {
            const KeyState next = NextState(info.state, record.raw);
            if (next != info.state) {
                info.state = next;
                CLogMgr::Log(CLogMgr::normal,
                             fmt::format(L"UpdateZavKeyState. key: {} new state: {}", name, KeyStateToString(next)));
            }
        }
        // Set even when the state did not move, so a second pass in the same step changes nothing.
        info.changed = true;
    }
}

void CInputMgr::ResetAllKeyStates()
{
    for (auto& [name, info] : CurFrameData().zavkey_states) {
        info.state = KeyState::none;
        info.changed = true;
    }
}

void CInputMgr::EndFrame()
{
    UpdateFrameData_toRaw();
    _frame_started = false;
}

void CInputMgr::StartFrame()
{
    if (_frame_started) {
        CHECK(!_frame_started);
        return;
    }
    // Screen spaces that left the stack take their key states with them; without system variables
    // there is no stack to compare with.
    const std::unordered_set<std::wstring> names = SysVars::GetCurrentScreenspaceNameSet();
    if (!names.empty())
        std::erase_if(_frame_datas.map(), [&names](const auto& entry) { return names.count(entry.first) == 0; });
    // Has to be cleared before the pointer is re-mapped below, which UpdateMouseZavPosition
    // refuses while the flag is set.
    _keyriggers_triggered_this_frame = false;

    // Fetched after the erase, so the reference cannot lead into an entry just removed. Other
    // screen spaces on the stack keep their marks.
    FrameData& data = CurFrameData();
    data.click_taken = false;
    data.wheel_delta = 0;
    for (auto& [name, info] : data.zavkey_states) {
        info.changed = false;
        info.consumed = false;
    }
    // Needed before the re-map as well: a left press still marked changed would send that pointer
    // update to the queue.
    for (auto& [name, record] : _raw_key_states)
        record.changed = false;
    // The pointer stays put in render coordinates while the picture moves: re-map it.
    if (CoreHelper::SysVars_Exists() && CoreHelper::CoreVars().gameplaymode.load())
        UpdateMouseZavPosition(RenderToWindowPosition(_mouse_zav_position));
    _frame_started = true;
}

void CInputMgr::ForgetEarlierPresses(const RawKeyStates& raw)
{
    for (auto& [space, data] : _frame_datas.map())
        for (auto& [name, info] : data.zavkey_states)
            info = KeyStateInfo{};
    // The default value is kept apart from the map and needs its own reset.
    for (auto& [name, info] : _frame_datas.defaultValue().zavkey_states)
        info = KeyStateInfo{};
    _held_across_load.clear();
    for (const auto& [name, before] : raw) {
        const auto record = _raw_key_states.find(name);
        if (record == _raw_key_states.end())
            continue;
        const bool wheel = name == L"wheel.up" || name == L"wheel.down";
        // A wheel flag left down would enter the held keys below, where neither the device read
        // nor the pass would raise it again.
        record->second.raw = wheel ? TriggerKeyState::up : before.raw;
        // Without this entry the next pass would take an idle state with its flag down for a new
        // press.
        if (record->second.raw == TriggerKeyState::down)
            _held_across_load.insert(name);
    }
}

void CInputMgr::ReleaseAllKeys()
{
    if (_keyriggers_triggered_this_frame) {
        CHECK(!_keyriggers_triggered_this_frame);
        return;
    }
    for (auto& [name, info] : CurFrameData().zavkey_states) {
        if (info.state == KeyState::down || info.state == KeyState::pressed_start || info.state == KeyState::pressed)
            info.state = KeyState::up;
        info.changed = true;
    }
    // Marked changed, so RefreshRawFromDevice cannot put the flag of a key still held back to down
    // in this frame; from the next frame on it can.
    for (auto& [name, record] : _raw_key_states)
        record = RawKeyState{TriggerKeyState::up, true};
}

}  // namespace zav
