// The input manager: engine key names, key states per update step and screen space, the pointer in
// render coordinates, and the key triggers that bind command lines to key states.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <pugixml.hpp>

#include "Code/00.Core/ScreenspaceType.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/90.Utility/Singleton.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

class CInputDeviceState;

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

    // The key data of one screen space.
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

    // A command line bound to a key state; created_at only tells where it was bound.
    struct TriggerRecord {
        std::wstring trigger_function;
        std::wstring created_at;
    };

    CInputMgr();
    virtual ~CInputMgr();

    // ---- Event intake (InputMgr_collect).
    // Window events: a raw flag for an engine key name (mouse buttons, wheel notches), a raw flag for
    // an SDL key code, and the pointer in window pixels. A second change of one key within a frame
    // waits for the next step on the core's main queue. An unknown name fails its check; an SDL code
    // without an engine name logs a warning. Once the step's triggers are queued nothing may change.
    void UpdateZavKeyState(const std::wstring& key, const TriggerKeyState& raw);
    void UpdateImplKeyState(int32_t impl_keycode, TriggerKeyState raw);
    // Converts and publishes "vn_mouse_x", "vn_mouse_y" and their deltas. While the window or the
    // render size has no area nothing changes.
    void UpdateMouseZavPosition(const CoreMath::Vector2f& window_position);
    // The pointer in render pixels; a load puts it back after the input state is replaced.
    CoreMath::Vector2f GetMouseZavPosition() const { return _mouse_zav_position; }
    void SetMouseZavPosition(const CoreMath::Vector2f& position) { _mouse_zav_position = position; }
    // The raw flags of every engine key, as the last events left them.
    const RawKeyStates& GetKeyUpdateTable() const { return _raw_key_states; }

    // The collection frame around each update step's manager pass: EndFrame turns the raw flags
    // into key states (in the player, flags no event set in the frame are first read from the
    // devices) and closes it; StartFrame drops the frame data of screen spaces that left the stack,
    // clears the step's marks and, in gameplay mode, republishes the pointer. Opening an open frame
    // is a failed check that changes nothing.
    void EndFrame();
    void StartFrame();
    // Every key of the current frame data back to idle.
    void ResetAllKeyStates();
    // Every held key of the current frame data becomes up; every key is marked changed, and every
    // raw flag becomes up.
    void ReleaseAllKeys();
    // After a load or a rollback: the key states read from the save are presses of another moment,
    // so every key of every screen space starts idle. The raw flags are the devices' and carry over
    // (raw: the flags when the load began); a key down then counts again only once it has been
    // released, and a wheel notch from before is spent.
    void ForgetEarlierPresses(const RawKeyStates& raw);
    // The devices the player reads; the SDL state unless replaced.
    void SetDeviceState(std::unique_ptr<CInputDeviceState> device);

    // ---- Queries and coordinates (InputMgr_interface).
    // The engine name of an SDL key code, or nothing for a key without one.
    const std::wstring* ImplKeyName(int32_t impl_keycode) const;
    // The engine name of a mouse key number (0 left, 1 right, 2 wheel up, 3 wheel down, 4 wheel
    // click), or nothing.
    const std::wstring* MouseKeyName(int32_t number) const;
    // A keyboard or mouse engine name.
    bool IsZavKey(const std::wstring& key) const;

    // The current screen space's data, filled with every engine key name on first use.
    FrameData& CurFrameData();
    // An unknown name fails its check and hands out an idle record that belongs to no frame.
    KeyStateInfo& GetZavKeyStateInfo(const std::wstring& key);
    // Empty for a name that is no engine key.
    std::optional<KeyStateInfo> GetZavKeyState(const std::wstring& key);
    int32_t GetWheelDelta() { return CurFrameData().wheel_delta; }

    // Through the letterbox of the window's size and the render size; a position comes back
    // unchanged while either size has no area.
    CoreMath::Vector2f WindowToRenderPosition(const CoreMath::Vector2f& position) const;
    CoreMath::Vector2f RenderToWindowPosition(const CoreMath::Vector2f& position) const;
    // Publishes the pointer with zero deltas; a failed check without system variables.
    void resetSystemVars();

    // ---- Saves (InputMgr_save).
    // Appends "CInputMgr" with the key states of every screen space's frame data.
    bool SaveToData(pugi::xml_node& node) const;
    // Restores them from the node's "CInputMgr"; false (and no change) without one.
    bool InitFromData(const pugi::xml_node& node);

    // ---- Key triggers (InputMgr_triggers), in the current screen space.
    // False, with an error, for a name that is no engine key. Replaces a trigger of the same state.
    bool AddTrigger(const std::wstring& key, KeyState state, const TriggerRecord& record);
    // A trigger with a command; never while the editor camera is on.
    bool HasTrigger(const std::wstring& key, KeyState state) const;
    void ClearTriggers();
    // The passes of the update step and of the steps with a fixed update: they queue the matching
    // triggers on the core's immediate queue and mark their keys consumed.
    void ExecuteTriggers();
    void ExecuteTriggers_Pressed();
    // Runs one queued trigger, unless it went away, the input is locked or gameplay has stopped.
    void ExecuteTrigger(const std::wstring& key, KeyState state);
    // The current screen space's input lock; false without system variables.
    static bool IsInputLocked();

    // The pointer in render coordinates.
    CoreMath::Vector2f _mouse_zav_position;
    // The core's update frame at the last pointer change.
    int32_t _mouse_moved_update = -1;

private:
    // Every engine name, idle, into an empty frame data.
    void FillFrameData(FrameData& data) const;
    // Turns the raw flags into key states: the first half of each update step.
    void UpdateFrameData_toRaw();
    // The player's repair of raw flags that no event set in this frame.
    void RefreshRawFromDevice();
    // Queues the trigger of the key's state and marks the key consumed.
    void QueueTrigger(const std::wstring& key, KeyStateInfo& info);
    // Window to render coordinates (or back) through the current letterbox; false, with out
    // untouched, while the window or the render size has no area.
    static bool MapPosition(const CoreMath::Vector2f& in, bool to_render, CoreMath::Vector2f& out);
    // "vn_mouse_x" and "vn_mouse_y" from the pointer, and the two deltas.
    void PublishMouseVars(const CoreMath::Vector2f& delta);

    std::unordered_map<int32_t, std::wstring> _impl_key_names;
    std::unordered_map<int32_t, std::wstring> _mouse_key_names;
    std::unordered_map<std::wstring, std::unordered_set<int32_t>> _zavkey_impl_codes;
    std::unordered_set<std::wstring> _mouse_zavkeys;
    ScreenspaceType<FrameData> _frame_datas;
    RawKeyStates _raw_key_states;
    // Keys down when a load began: their state stays idle until their raw flag is up.
    std::unordered_set<std::wstring> _held_across_load;
    std::unique_ptr<CInputDeviceState> _device;
    // A collection frame is open.
    bool _frame_started = false;
    // This step's triggers are queued: no input may change until the next frame opens.
    bool _keyriggers_triggered_this_frame = false;
};

}  // namespace zav
