/*
 * Turns raw key events into key states, one step per frame. Between StartFrame and EndFrame the
 * update methods store at most one raw change per key, reached by SDL code or by name; EndFrame
 * then moves each key one step through NextState, and StartFrame clears the marks for the next
 * round. Raw flags and states live in two tables keyed by engine name, and a changed mark in each
 * keeps a key from moving twice in one step.
 */
#include "Code/88.Managers/InputMgr/InputMgr.h"

#include <SDL.h>
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cmath>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/EventFunction.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The mouse table, by number.
constexpr const wchar_t* kMouseKeyNames[] = {L"l.click", L"r.click", L"wheel.up", L"wheel.down", L"wheel.click"};

struct ImplKey {
    int32_t keycode;
    const wchar_t* name;
};

// The keyboard table: SDL key codes to engine names; "enter" and the digits have two codes each.
constexpr ImplKey kImplKeys[] = {
    {SDLK_RETURN, L"enter"}, {SDLK_KP_ENTER, L"enter"}, {SDLK_SPACE, L"space"}, {SDLK_BACKSPACE, L"backspace"},
    {SDLK_ESCAPE, L"esc"}, {SDLK_LCTRL, L"ctrl.l"}, {SDLK_RCTRL, L"ctrl.r"}, {SDLK_LSHIFT, L"shift.l"},
    {SDLK_RSHIFT, L"shift.r"}, {SDLK_SLASH, L"/"}, {SDLK_PLUS, L"+"}, {SDLK_MINUS, L"-"},
    {SDLK_KP_MULTIPLY, L"*"}, {SDLK_UP, L"up"}, {SDLK_DOWN, L"down"}, {SDLK_LEFT, L"left"},
    {SDLK_RIGHT, L"right"}, {SDLK_F1, L"f1"}, {SDLK_F2, L"f2"}, {SDLK_F3, L"f3"}, {SDLK_F4, L"f4"},
    {SDLK_F5, L"f5"}, {SDLK_F6, L"f6"}, {SDLK_F7, L"f7"}, {SDLK_F8, L"f8"}, {SDLK_F9, L"f9"},
    {SDLK_F10, L"f10"}, {SDLK_F11, L"f11"}, {SDLK_F12, L"f12"}, {SDLK_0, L"0"}, {SDLK_KP_0, L"0"},
    {SDLK_1, L"1"}, {SDLK_KP_1, L"1"}, {SDLK_2, L"2"}, {SDLK_KP_2, L"2"}, {SDLK_3, L"3"}, {SDLK_KP_3, L"3"},
    {SDLK_4, L"4"}, {SDLK_KP_4, L"4"}, {SDLK_5, L"5"}, {SDLK_KP_5, L"5"}, {SDLK_6, L"6"}, {SDLK_KP_6, L"6"},
    {SDLK_7, L"7"}, {SDLK_KP_7, L"7"}, {SDLK_8, L"8"}, {SDLK_KP_8, L"8"}, {SDLK_9, L"9"}, {SDLK_KP_9, L"9"},
};

// The raw-to-state step of a key: rows by state before, columns raw down and raw up.
KeyState NextState(KeyState state, TriggerKeyState raw)
{
    // A key held for three steps runs none, down, pressed_start, pressed, and its release gives up
    // and then none. A press that comes while the state is up goes straight to down.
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

}  // namespace

// Several codes may share a name, such as the two for "enter", so a name does not lead back to a
// single code.
CInputMgr::CInputMgr()
{
    for (int32_t number = 0; number < static_cast<int32_t>(std::size(kMouseKeyNames)); ++number)
        _mouse_key_names.emplace(number, kMouseKeyNames[number]);
    for (const ImplKey& key : kImplKeys)
        _impl_key_names.emplace(key.keycode, key.name);
    // Letters: the lower-case codes are the characters themselves.
    for (wchar_t letter = L'a'; letter <= L'z'; ++letter)
        _impl_key_names.emplace(static_cast<int32_t>(letter), std::wstring(1, letter));
}

const std::wstring* CInputMgr::ImplKeyName(int32_t impl_keycode) const
{
    const auto iter = _impl_key_names.find(impl_keycode);
    return iter == _impl_key_names.end() ? nullptr : &iter->second;
}

const std::wstring* CInputMgr::MouseKeyName(int32_t number) const
{
    const auto iter = _mouse_key_names.find(number);
    return iter == _mouse_key_names.end() ? nullptr : &iter->second;
}

// Only the raw flag is written; the state follows at EndFrame. A press and a release in one frame
// keep the press here and queue the release, so the press is seen for a step before it ends.
void CInputMgr::UpdateZavKeyState(const std::wstring& key, const TriggerKeyState& raw)
{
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
                                              // The closure holds copies of the name and flag and
                                              // asks for the manager again, because it runs later,
                                              // when this one may be gone. It meets the same test
                                              // then and can be queued once more.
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
    if (const std::wstring* name = ImplKeyName(impl_keycode)) {
        UpdateZavKeyState(*name, raw);
        return;
    }
    ZAV_LOG_WARNING("[UpdateImplKeyState] unhandled impl key: '{}', impl_keycode: '{}'", SDL_GetKeyName(impl_keycode),
                    impl_keycode);
}

void CInputMgr::UpdateMouseZavPosition(const CoreMath::Vector2f& window_position)
{
    // The render size comes with the camera manager; until then render and window pixels coincide.
    _mouse_zav_position = window_position;
}

void CInputMgr::UpdateFrameData_toRaw()
{
    FrameData& data = CurFrameData();
    for (auto& [name, record] : _raw_key_states) {
        const auto iter = data.zavkey_states.find(name);
        if (iter == data.zavkey_states.end()) {
            CHECK(iter != data.zavkey_states.end());
            return;
        }
        KeyStateInfo& info = iter->second;
        // ResetAllKeyStates and ReleaseAllKeys mark the states they set; this keeps the pass from
        // moving those on in the same step.
        if (info.changed)
            continue;
        if ((name == L"wheel.up" || name == L"wheel.down") && info.state == KeyState::down) {
            // A wheel notch is down for exactly one step.
            record.raw = TriggerKeyState::up;
            // Left to NextState with its flag still down, the notch would become pressed_start and
            // then pressed, like a held key.
            info.state = KeyState::none;
            info.changed = true;
            continue;
        }
        // Relies on the order of the enum's values: a state numbered above none gets no step from
        // the raw flag but is marked like the rest.
        if (static_cast<uint8_t>(info.state) <= static_cast<uint8_t>(KeyState::none)) {
            const KeyState next = NextState(info.state, record.raw);
            if (next != info.state) {
                info.state = next;
                CLogMgr::Log(CLogMgr::normal,
                             fmt::format(L"UpdateZavKeyState. key: {} new state: {}", name, KeyStateToString(next)));
            }
        }
        info.changed = true;
    }
}

// The raw flags are left alone, so a key still held starts again at down in the first pass after
// StartFrame has cleared the mark.
void CInputMgr::ResetAllKeyStates()
{
    for (auto& [name, info] : CurFrameData().zavkey_states) {
        info.state = KeyState::none;
        info.changed = true;
    }
}

// A second call without a StartFrame between them finds the keys marked and moves none of them.
void CInputMgr::EndFrame()
{
    UpdateFrameData_toRaw();
    _frame_started = false;
}

void CInputMgr::StartFrame()
{
    // Clearing the marks halfway through a frame would let a second event of a key overwrite the
    // first before it was seen.
    if (_frame_started) {
        CHECK(!_frame_started);
        return;
    }
    FrameData& data = CurFrameData();
    data.click_taken = false;
    data.wheel_delta = 0;
    for (auto& [name, info] : data.zavkey_states) {
        info.changed = false;
        info.consumed = false;
    }
    // The raw-to-state pass visits only keys with a raw record, so an empty table gets an idle one
    // for each known name.
    if (_raw_key_states.empty()) {
        for (const auto& [name, info] : data.zavkey_states)
            _raw_key_states.emplace(name, RawKeyState{});
    }
    for (auto& [name, record] : _raw_key_states)
        record.changed = false;
    _frame_started = true;
}

// Held keys show up for one step: the mark holds them there, and the pass after the next
// StartFrame finds the flag up and brings them to none.
void CInputMgr::ReleaseAllKeys()
{
    for (auto& [name, info] : CurFrameData().zavkey_states) {
        if (info.state == KeyState::down || info.state == KeyState::pressed_start || info.state == KeyState::pressed)
            info.state = KeyState::up;
        info.changed = true;
    }
    // The mark makes a new event for the key in this frame wait in the queue instead of undoing
    // the release.
    for (auto& [name, record] : _raw_key_states)
        record = RawKeyState{TriggerKeyState::up, true};
}

CInputMgr::FrameData& CInputMgr::CurFrameData()
{
    if (_frame_data.zavkey_states.empty()) {
        for (const auto& [keycode, name] : _impl_key_names)
            _frame_data.zavkey_states.emplace(name, KeyStateInfo{});
        for (const auto& [number, name] : _mouse_key_names)
            _frame_data.zavkey_states.emplace(name, KeyStateInfo{});
    }
    return _frame_data;
}

CInputMgr::KeyStateInfo& CInputMgr::GetZavKeyStateInfo(const std::wstring& key)
{
    auto& states = CurFrameData().zavkey_states;
    const auto iter = states.find(key);
    if (iter != states.end())
        return iter->second;
    CHECK(iter != CurFrameData().zavkey_states.end());
    static KeyStateInfo idle;
    // Wiped at each miss, so nothing an earlier caller wrote into the shared record is handed on.
    idle = KeyStateInfo{};
    return idle;
}

}  // namespace zav
