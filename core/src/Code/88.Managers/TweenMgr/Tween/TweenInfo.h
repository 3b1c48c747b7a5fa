// One running tween: what it animates, how (type, easing, values per channel), its timing and loops,
// and the script and screen space it came from. Held and copied by value; saved as "TweenInfo".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <pugixml.hpp>

#include "Code/88.Managers/TweenMgr/Tween/TweenType.h"
#include "Code/88.Managers/TweenMgr/TweenMethod.h"

namespace zav {

class NObj;

// Which update a tween runs in: the normal step or the fixed step.
enum class TweenStepKind : uint8_t { normal = 0, fixed = 1 };

struct TweenInfo {
    // Saves store the number.
    enum class DurationType : int32_t {
        total_time_ms = 0,
        // Linear only: the time is a speed, the length follows from the distance.
        unit_per_sec = 1,
        // Never ends by time and does not run outside play mode.
        untimed = 2,
        // Has a length but never ends by time.
        timed_open_end = 3,
    };

    struct Duration {
        DurationType type = DurationType::total_time_ms;
        // Milliseconds, or units per second for unit_per_sec.
        double time = 0.0;
        // The tween ends after its first step.
        bool one_frame_only = false;
    };

    // An object (not owned) or a script variable's name.
    using Target = std::variant<std::monostate, NObj*, std::wstring>;

    TweenInfo() = default;
    TweenInfo(Target target, TweenType type, TweenMethod tweenMethod, const Duration& duration,
              const std::vector<float>& initVals, const std::vector<float>& destVals, bool killEntityWhenDone);

    // The variable name, the object's current name, or "_undefined_target_".
    std::wstring GetTargetName() const;
    int32_t GetRepetitions() const { return tween_reps_dest; }
    // Runs of a restart loop, or twice that (one leg each way) for back and forth; call after
    // tween_play_type is set. A negative count changes nothing.
    void SetRepetitions(int32_t count);
    // Outside play mode always; in play mode while text is skipped, unless skip_condition is set.
    bool ShouldSkipToEnd() const;
    // Tweens with an untimed, open or speed duration and an easing other than Linear.
    bool IsFixedStep() const;
    // The end-of-step decision with the loops; may reset passed_ms and real_ms and swap or shift the
    // value lists.
    bool IsFinished(double& real_ms);

    // Records the script running the current line; the tween of a '.' line makes it wait.
    void BindSourceParser();
    // Puts the waiting parser into its wait; on failure the tween stops being synchronous.
    bool finishSyncCmd();

    void SaveToData(pugi::xml_node& parent) const;
    // A "TweenInfo" element; null for another element or a tween type no build knows. The target
    // always comes back as a name.
    static std::unique_ptr<TweenInfo> CreateFromData(const pugi::xml_node& node);

    // Everything but the target, replaced_previous and duration_overall_ms.
    bool operator==(const TweenInfo& other) const;

    Target target;
    TweenType tweenType = TweenType::Undefined;
    TweenMethod method = TweenMethod::unknown;
    bool killEntityWhenDone = false;
    std::wstring source_script_custom_id;
    int32_t source_script_id = -1;
    int32_t trigger_line = -1;
    bool isSyncCmd = false;
    std::wstring screenspace_name;
    // 0: skipping text jumps the tween to its end; any other value keeps it running.
    int32_t skip_condition = 0;
    double passed_ms = 0.0;
    // It replaced a running tween of its type: its first step takes the whole delta.
    bool replaced_previous = false;
    Duration duration;
    double duration_overall_ms = 0.0;
    std::wstring tween_loop_cmd;
    // 0 once, 1 restart, 2 back and forth; other values never end by time.
    int32_t tween_play_type = 0;
    // -1 loops without end.
    int32_t tween_reps_dest = -1;
    int32_t tween_reps_cur = -1;
    std::vector<float> initVals;
    std::vector<float> destVals;
    std::vector<float> extra_data;
};

}  // namespace zav
