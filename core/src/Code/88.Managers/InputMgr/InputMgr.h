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

    virtual ~CInputMgr() = default;

    // Every engine key of the current input frame back to idle.
    void ResetAllKeyStates();

    // The collection frame around each update step's manager pass: EndFrame closes it before the
    // managers run, StartFrame opens the next one after them and clears the step's marks (taken
    // click, wheel, changed and consumed keys). Opening an open frame is a failed check that
    // changes nothing. Raw device flags come with the key events.
    void EndFrame();
    void StartFrame();
    // Every held or pressed key of the current input frame becomes up; every key is marked changed.
    void ReleaseAllKeys();
    // The key-trigger passes of the update step and of the fixed step. No trigger can be bound yet.
    void ExecuteTriggers() {}
    void ExecuteTriggers_Pressed() {}

    // Filled with every engine key name on first use.
    FrameData& CurFrameData();
    // An unknown name fails its check and hands out an idle record that belongs to no frame.
    KeyStateInfo& GetZavKeyStateInfo(const std::wstring& key);
    int32_t GetWheelDelta() { return CurFrameData().wheel_delta; }

    // The pointer in render coordinates.
    CoreMath::Vector2f _mouse_zav_position;

private:
    FrameData _frame_data;
    // A collection frame is open.
    bool _frame_started = false;
};

}  // namespace zav
