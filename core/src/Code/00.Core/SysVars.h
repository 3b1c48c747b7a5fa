// The system variables of one engine state, and the small enumerations they hold.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Code/00.Core/LineTrackVar.h"
#include "Code/00.Core/ScreenspaceType.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/TweenMgr/TweenMethod.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Code/90.Utility/Colour.h"
#include "Code/90.Utility/Vector.h"

namespace zav {

// The values are fixed: saves store them as numbers and scripts read some of them as numbers.
enum class TextReadMethod : uint8_t { normal = 0, read_continue = 1, read_skip = 2, normal_force = 3 };
enum class RollbackPointAutoAdd : uint8_t { none = 0, on_line_end = 1, on_blank_line = 2 };
enum class SaveTextMethod : uint8_t { remove_new_lines = 0, keep_new_lines = 1 };
enum class VoicePlayMethod : uint8_t { cut_after_text = 0, continue_after_text = 1, cut_on_new_voice = 2 };
enum class TouchFilterRange : int32_t { accept_all = 0, accept_topmost_only = 1 };
// Picking knows no other range: with one stored it would refuse every touch of the screen space and
// report it on every update step.
constexpr bool IsTouchFilterRange(int32_t range)
{
    return range == static_cast<int32_t>(TouchFilterRange::accept_all)
        || range == static_cast<int32_t>(TouchFilterRange::accept_topmost_only);
}
enum class ImageQuality : uint8_t { as_is = 0, smooth = 1 };
enum class TextAutoWaitMethod : uint8_t { disabled = 0, on_text_wait = 1, on_text_newline = 2 };
// How a new text box draws its text: 0 through one whole-text texture, any other value glyph by glyph.
using TextDrawMethod = int32_t;

// One word per value; a value outside its enumeration gives "undefined" after a failed check.
std::wstring to_string(const TextReadMethod& value);
std::wstring to_string(const RollbackPointAutoAdd& value);
std::wstring to_string(const SaveTextMethod& value);
std::wstring to_string(const VoicePlayMethod& value);
std::wstring to_string(const TouchFilterRange& value);
std::wstring to_string(const ImageQuality& value);
std::wstring to_string(const TextAutoWaitMethod& value);

class NObj;
class NShader;
class Screenspace;

// The voice of a backlog line: the voice file as the voice command was given it, then the volume
// variable and the volume-on variable expressions.
struct BacklogVoiceInfo {
    std::wstring voice_file;
    std::wstring volume_var;
    std::wstring volume_on_var;
};

// The system variables of one engine state. Nearly every member keeps its history per script line,
// so an editor can step back; the members are declared in the order Update trims them.
class SysVars {
public:
    struct DistanceFilterObj {
        std::wstring name;
        int32_t distance_squared = 0;
        bool includes_z = false;
    };

    struct AutoShader {
        int32_t layer_min = -1;
        int32_t layer_max = -1;
        std::shared_ptr<NShader> shader;
    };

    struct AutoApplyMask {
        bool use = false;
        std::wstring mask_name;
        bool mask_inverse = false;
    };

    struct VoicePlayConfig {
        VoicePlayMethod method = VoicePlayMethod::cut_after_text;
        int32_t fadeout_ms = 0;
    };

    // One command bound to a key state.
    using KeyTriggerRecord = CInputMgr::TriggerRecord;
    // Key name, then key state, then the bound command.
    using KeyTable = std::unordered_map<std::wstring, std::unordered_map<KeyState, KeyTriggerRecord>>;
    // Per screen space; the default table is used while no screen space is current.
    using KeyTriggerMap = ScreenspaceType<KeyTable>;

    struct ButtonWaitGroupInfo {
        std::wstring prefix;
        bool one_clicked = false;
        std::unordered_set<std::wstring> names;
    };
    using ButtonWaitGroupStates = std::unordered_map<std::wstring, ButtonWaitGroupInfo>;

    // Screen-space name to its touch filter range.
    using TouchFilterRangeStates = std::unordered_map<std::wstring, TouchFilterRange>;

    struct VoiceAutoResInfo {
        std::wstring format;
        int32_t next_number = 0;
        std::wstring volume_var;
        std::wstring volume_on_var;
    };
    struct VoiceAutoRes {
        std::unordered_map<std::wstring, VoiceAutoResInfo> el;
    };

    // Texture name to its definition tokens.
    using CustomTextures = std::unordered_map<std::wstring, std::vector<std::wstring>>;

    struct AnimRes {
        int32_t type = 0;
        std::vector<std::wstring> tokens;
        std::vector<std::wstring> texture_filepaths;
        int32_t cache_type = 0;
    };
    struct AnimResCache {
        std::unordered_map<std::wstring, AnimRes> el;
    };

    // Macros by key, kept in the order they were defined: that is the order they apply in.
    struct MacroRes {
        struct Res {
            std::wstring result;
            std::wstring created_at;
        };
        std::vector<std::pair<std::wstring, Res>> el;

        const Res* find(const std::wstring& key) const;
        // A new key goes last; an existing one keeps its place.
        void set(const std::wstring& key, Res res);
    };

    // Event name, then trigger kind, then the command the event runs.
    using Events = std::unordered_map<std::wstring, std::unordered_map<int32_t, std::wstring>>;

    // The script variables of every range but TEMP_LOCAL, by exact name. Copying copies each
    // variable, and with it its token.
    struct UserVars {
        std::unordered_map<std::wstring, VNVar> el;
    };

    using ScreenspaceStack = std::deque<std::shared_ptr<Screenspace>>;

    // Every default, the root screen "vn_screen" and the stack holding "vn_screenspace_main".
    SysVars();
    // Member by member: histories and defaults are copied, screen spaces and shader effects shared.
    SysVars(const SysVars& other) = default;

    // How the main script reads text; the log writes only errors while this is read_skip.
    TextReadMethod sysTextReadMethod = TextReadMethod::normal;
    // 0: skipping runs on into unread lines; 1: it ends at the first unread line.
    int8_t sysTextSkipMethod = 1;

    LineTrackVar<std::wstring> title_suffix;
    // The script that the message-box dialog runs; undefined while none is set.
    LineTrackVar<NFilepath> sysMsgboxScript{NFilepath()};
    // A line that no command runs is an error (else a warning).
    LineTrackVar<bool> errorOnNoCommandMatch{true};
    LineTrackVar<bool> errorOnSameLayerObjects{false};
    // 0 or less: the mouse cursor never hides itself.
    LineTrackVar<int32_t> mouseCursorAutoHide_ms{0};
    LineTrackVar<int32_t> render_fps_script_defined{0};
    LineTrackVar<bool> update_fps_max_mode{false};
    // Bytes of counted resource memory above which unused resources are released; 0: no bound.
    LineTrackVar<uint64_t> releaseUnusedMemoryAutoBound{0};
    LineTrackVar<CoreMath::Colour> windowClearColour{CoreMath::Colour(0, 0, 0, 255)};
    LineTrackVar<CoreMath::Colour> clear{CoreMath::Colour(0, 0, 0, 255)};
    // Set by the `vsync` command; while empty the core variable decides. Trimmed by its reader.
    LineTrackVar<std::optional<bool>> vsync;
    LineTrackVar<bool> allow_render{true};
    LineTrackVar<bool> use_depth_test{true};
    LineTrackVar<bool> object_sort_by_camera_z{false};
    LineTrackVar<bool> object_sort_on_camera_to_front{false};
    LineTrackVar<int32_t> light_mode{0};
    LineTrackVar<DistanceFilterObj> render_filter_from_obj;
    LineTrackVar<AutoShader> shader_auto_applied;
    LineTrackVar<AutoApplyMask> autoApplyMask;
    LineTrackVar<DistanceFilterObj> collision_filter_from_obj;
    LineTrackVar<bool> run_physics{true};
    LineTrackVar<int32_t> physics_entry_allowance{0};
    LineTrackVar<float> default_walk_speed_ms_per_unit{100.0f};

    // The root screen, which covers every object; shared by copies of the record.
    std::shared_ptr<Screenspace> screen;
    // Bottom first; the back is the current screen space.
    LineTrackVar<ScreenspaceStack> screenSpaceStack;
    // Unique id of the parser below which no script is continued; -1 for none.
    LineTrackVar<int32_t> prevent_scripts_under_unique_id{-1};
    // Normalised script paths used as prefix patterns of scripts that may not start.
    LineTrackVar<std::set<std::wstring>> scripts_to_prevent_load;
    LineTrackVar<KeyTriggerMap> keyTriggers;
    LineTrackVar<ScreenspaceType<bool>> input_locked{ScreenspaceType<bool>(false)};
    LineTrackVar<bool> keyTriggersActive{true};
    LineTrackVar<ButtonWaitGroupStates> btn_wait_group_prefixes;
    LineTrackVar<TouchFilterRangeStates> touchFilterRange;
    LineTrackVar<VoicePlayConfig> sysVoicePlayConfig;
    // The last voice played with a backlog entry; kept for voice replay, never saved.
    BacklogVoiceInfo lastVoice;
    LineTrackVar<VoiceAutoRes> voiceAutoRes;
    LineTrackVar<bool> bgmAutoContinue{true};
    LineTrackVar<bool> logAmplitude{false};
    LineTrackVar<int32_t> resourceTransitionDuration_ms{300};
    LineTrackVar<TweenMethod> tweenMethodDefault{TweenMethod::OutBack};
    LineTrackVar<TweenMethod> tweenMethodDefaultColour{TweenMethod::OutQuad};
    // Trimmed by its reader, the tween-method resolution.
    LineTrackVar<TweenMethod> tweenMethodDefaultCamera{TweenMethod::OutQuad};
    // The texture filtering of objects that set none.
    LineTrackVar<ImageQuality> imageDefaultQuality{ImageQuality::smooth};
    LineTrackVar<CustomTextures> customTextures;
    LineTrackVar<AnimResCache> animationRes;
    LineTrackVar<MacroRes> macros;
    LineTrackVar<MacroRes> commandMacros;
    LineTrackVar<MacroRes> stringMacros;
    LineTrackVar<bool> backlog_showing{false};
    LineTrackVar<std::wstring> backlog_current_speaker;
    LineTrackVar<std::wstring> backlog_new_page_prefix;
    LineTrackVar<CoreMath::Vector2<int>> backlog_button_offset_voice;
    LineTrackVar<CoreMath::Vector2<int>> backlog_button_offset_jump;
    LineTrackVar<bool> backlog_overwrite_playing_voices{true};
    LineTrackVar<bool> backlog_jump_active{true};
    LineTrackVar<std::wstring> curBacklogUseTextboxName;
    LineTrackVar<std::wstring> curUseTextboxName;
    LineTrackVar<TextDrawMethod> textDrawMethod{0};
    // Trimmed by its reader, the text-line command.
    LineTrackVar<bool> textExplicitClear{false};
    LineTrackVar<bool> textOverflowAutoWait{true};
    LineTrackVar<TextAutoWaitMethod> textAutoWaitMethod{TextAutoWaitMethod::on_text_newline};
    LineTrackVar<bool> textAutoNewline{false};
    LineTrackVar<bool> restoreReadOnContinue{true};
    LineTrackVar<Events> events;
    LineTrackVar<SaveTextMethod> save_text_method{SaveTextMethod::remove_new_lines};
    // Patterns of the object names left out of saves and of save screenshots; empty leaves none out.
    LineTrackVar<std::wstring> noSaveRange;
    LineTrackVar<std::wstring> noSaveScreenshotRange;
    LineTrackVar<RollbackPointAutoAdd> rollbackPointAutoAddMethod{RollbackPointAutoAdd::none};
    // 0: no limit.
    LineTrackVar<int32_t> rollbackPointsMax{0};
    LineTrackVar<UserVars> user_vars;

    // Trims the members, updates the screen spaces, prunes the per-screen-space tables and
    // publishes "vn_sysTextSkipMethod", "vn_sysTextReadMethod" and "vn_sysVoicePlayType".
    void Update(double delta_ms);

    // The back of the stack; an empty stack is a failed check and an empty pointer.
    std::shared_ptr<Screenspace> current_screenspace();
    // Of the current engine state's record; empty without one.
    static std::wstring GetCurrentScreenspaceName();
    static std::unordered_set<std::wstring> GetCurrentScreenspaceNameSet();
    // The text box in use (curUseTextboxName), or an empty pointer.
    std::shared_ptr<NObj> GetCurrentScreenspaceObj();
    // A copy of the current value of curUseTextboxName.
    std::wstring curUseTextareaName();

    // The "SysVars" element of a save (VNState/SysVars_save.cpp). The reader builds a fresh record
    // and never hands out a half-read one.
    bool SaveToData(pugi::xml_node& parent);
    static std::shared_ptr<SysVars> CreateFromData(const pugi::xml_node& parent);
    // Adds the "GlobalVars" of the global-data document to user_vars, in place.
    bool LoadGlobalVars();
};

}  // namespace zav
