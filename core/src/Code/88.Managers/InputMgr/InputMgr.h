// The input manager: key, mouse and touch state per input frame.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CInputMgr : public CoreUtility::Singleton<CInputMgr> {
public:
    // One engine key in the current input frame.
    struct KeyStateInfo {
        // Already set in this step; the raw-to-state pass leaves it alone.
        bool changed = false;
        KeyState state = KeyState::none;
        // Used up in this step by a trigger or a clickable.
        bool consumed = false;
    };

    // The key data of one input frame.
    struct FrameData {
        std::unordered_map<std::wstring, KeyStateInfo> zavkey_states;
        // Whole notches of this step, positive upwards.
        int32_t wheel_delta = 0;
        // A clickable took the left click in this step.
        bool click_taken = false;
    };

    // The raw flag of one engine key as the window events set it.
    struct RawKeyState {
        TriggerKeyState raw = TriggerKeyState::up;
        // Set by an event in the current collection frame.
        bool changed = false;
    };
    using RawKeyStates = std::unordered_map<std::wstring, RawKeyState>;

    CInputMgr();

    virtual ~CInputMgr() = default;

    // Window events: a raw flag for an engine key name (mouse buttons, wheel notches), a raw flag for
    // an SDL key code, and the pointer in window pixels. A second change of one key within a frame
    // waits for the next step on the core's main queue. An unknown name fails its check; an SDL code
    // without an engine name logs a warning.
    void UpdateZavKeyState(const std::wstring& key, const TriggerKeyState& raw);
    void UpdateImplKeyState(int32_t impl_keycode, TriggerKeyState raw);
    void UpdateMouseZavPosition(const CoreMath::Vector2f& window_position);
    // The raw flags of every engine key, as the last events left them.
    const RawKeyStates& GetKeyUpdateTable() const { return _raw_key_states; }

    // The engine name of an SDL key code, or nothing for a key without one.
    const std::wstring* ImplKeyName(int32_t impl_keycode) const;
    // The engine name of a mouse key number (0 left, 1 right, 2 wheel up, 3 wheel down, 4 wheel
    // click), or nothing.
    const std::wstring* MouseKeyName(int32_t number) const;

    // Every engine key of the current input frame back to idle.
    void ResetAllKeyStates();

    // The collection frame around each update step's manager pass: EndFrame turns the events' raw
    // flags into key states and closes it before the managers run, StartFrame opens the next one
    // after them and clears the step's marks (taken click, wheel, changed and consumed keys, raw
    // flags' changed marks). Opening an open frame is a failed check that changes nothing. The
    // flags come from the events only; the device itself is not polled.
    void EndFrame();
    void StartFrame();
    // Every held or pressed key of the current input frame becomes up; every key is marked changed,
    // and every raw flag becomes up.
    void ReleaseAllKeys();
    // The key-trigger passes of the update step and of the fixed step. No trigger can be bound yet.
    void ExecuteTriggers() {}
    void ExecuteTriggers_Pressed() {}
    // Republishes the input system variables after the settings load; none are published yet.
    void resetSystemVars() {}

    // Filled with every engine key name on first use.
    FrameData& CurFrameData();
    // An unknown name fails its check and hands out an idle record that belongs to no frame.
    KeyStateInfo& GetZavKeyStateInfo(const std::wstring& key);
    int32_t GetWheelDelta() { return CurFrameData().wheel_delta; }

    // The pointer in render coordinates.
    CoreMath::Vector2f _mouse_zav_position;

private:
    // Turns the raw flags into key states: the first half of each update step.
    void UpdateFrameData_toRaw();

    std::unordered_map<int32_t, std::wstring> _impl_key_names;
    std::unordered_map<int32_t, std::wstring> _mouse_key_names;
    RawKeyStates _raw_key_states;
    FrameData _frame_data;
    // A collection frame is open.
    bool _frame_started = false;
};

}  // namespace zav
