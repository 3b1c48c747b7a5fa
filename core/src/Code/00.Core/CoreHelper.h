// The core variables every part of the engine reads without a manager, and the short paths to the
// current engine state, its system variables, its entity set and the shell.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "Code/90.Utility/Vector.h"

namespace zav {

// The application type of the headless host: it starts no managers, opens no window and is never closed.
inline constexpr int32_t kHeadlessAppType = 3;

namespace CoreApp {
class MyAppAbstract;
}
class SysVars;
class VNState;
class Entities;

enum class EngineState : uint8_t { normal = 0, paused = 1, save_screenshot = 2, saving = 3, loading = 4 };

// An atomic that can be copied, so the whole record can be reset by assignment. Each load and store
// is atomic on its own; copying the record as a whole is for the core thread only.
template <typename T>
class SharedCoreVar : public std::atomic<T> {
public:
    using std::atomic<T>::operator=;
    SharedCoreVar(T value = T()) noexcept : std::atomic<T>(value) {}
    SharedCoreVar(const SharedCoreVar& other) noexcept : std::atomic<T>(other.load()) {}
    SharedCoreVar& operator=(const SharedCoreVar& other) noexcept
    {
        this->store(other.load());
        return *this;
    }
};

// Where an editor host's object manipulation ended: the object's script position and layer at the
// main script's create origin, and its scale in percent. The host reads it once `ready` is set and
// clears it; a new manipulation clears it too.
struct ManipulationResult {
    bool ready = false;
    float x = 0.0f;
    float y = 0.0f;
    float r = 0.0f;
    int32_t scale = 0;

    void Clear() { *this = ManipulationResult{}; }
};

// Written on the core thread. The fields that worker threads read are atomic.
struct CoreVariables {
    ManipulationResult manipulation;
    bool vsync = false;
    bool background_throttle = false;
    std::wstring novel_title;
    uint8_t window_mode = 1;
    EngineState engineState = EngineState::normal;
    uint8_t input_type = 0;
    SharedCoreVar<std::thread::id> core_thread_id;
    bool check_frame_ids = true;
    int32_t core_fixedupdate_frame_id = -1;
    int32_t fixed_update_count = 0;
    int32_t core_update_frame_id = -1;
    int32_t core_render_frame_id = -1;
    CoreMath::Vector2i viewport_size;
    CoreMath::Vector2i window_size;
    SharedCoreVar<int32_t> app_type{0};
    bool window_size_adjustable = false;
    bool window_size_allow_free_ratio = false;
    SharedCoreVar<bool> gameover{false};
    bool display_fps = false;
    bool display_ram = false;
    bool display_script = false;
    bool display_patch_source = true;
    bool copy_dialogue_to_clipboard = false;
    bool cap_update_dt_to_fixed_update_dt = false;
    bool draw_enabled = true;
    CoreMath::Vector3f origin_default;
    int32_t render_fps = 120;
    int32_t cpu_low_usage_mode = 0;
    bool memory_auto_release_display_error = true;
    SharedCoreVar<bool> gameplaymode{true};
    int32_t gamemode_triggerline = 0;
    bool system_volumes_outside_gameplay = false;
    bool show_bounding_boxes = false;
    bool show_axes_and_grid = false;
    bool show_colliders = false;
    bool show_mask_outlines = false;
    bool show_wait_icon_outside_gameplay = false;
    SharedCoreVar<bool> use_mod_and_patch_folders{true};
    uint8_t sys_memory_management_type = 0;
    std::wstring project_folder;
    bool save_data_fetched = false;
    // An editor host asks the reading parser to stop; only the low bit counts.
    SharedCoreVar<uint8_t> parse_halt_flag{0};

    // False in gameplay mode; otherwise the low bit of the halt flag.
    bool IsParseHaltRequested() const;
    // Every field back to its default.
    void Reset();
};

namespace CoreHelper {

// The process-wide record; with reset, every field is set back to its default first.
CoreVariables& CoreVars(bool reset = false);

// True when the core exists, its state stack is not empty and the top state holds system variables.
bool SysVars_Exists();
// After a failed check these hand back process-wide fallback records, never a dangling reference.
::zav::SysVars& SysVars();
VNState& CurVNState();
::zav::Entities& Entities();
// Without a core, a shell that does nothing and answers false or empty.
CoreApp::MyAppAbstract& App();

size_t GetVNStateCount();
// Play mode in an editor host runs on a copy of the current state...
void PushVNStateCopy();
// ...and returning drops every state above the first.
void RevertVNState();

// The system variable once a script has set it, else the core variable.
bool IsVSyncOn();

// True when the system variables name a message-box script and the stream loader finds it.
bool doesSysMsgScriptExist();

bool return_true_predicate();

// "17.5.0"; a test build (a 't' in the version) appends the build date and time.
const std::string& GetCoreVersion();
bool IsCoreVersionTest();

}  // namespace CoreHelper

}  // namespace zav
