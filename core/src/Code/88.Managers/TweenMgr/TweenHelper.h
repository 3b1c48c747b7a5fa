// What the tween commands share: reading their tokens (objects, duration, easing method, options),
// start and end values, the loop settings of the loop command, and binding a '.' line's script to
// the tween it waits for. Static operations only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Code/88.Managers/TweenMgr/Tween/TweenInfo.h"
#include "Code/88.Managers/TweenMgr/TweenMethod.h"

namespace zav {

class NObj;

class CTweenHelper {
public:
    // Which screen spaces an object search covers.
    enum class SearchRange : int32_t {
        current_screenspace = 0,
        same_level_screenspaces = 1,
        all_screenspaces = 2,
    };

    struct TweenObjs {
        // Tokens from token 1 on that the object list took; 0 when refused.
        int32_t token_count = 0;
        std::vector<std::shared_ptr<NObj>> objs;
    };

    struct DurationToken {
        bool valid = false;
        TweenInfo::Duration duration;
    };

    // A method and whether the token named it (else it is a default).
    struct MethodToken {
        TweenMethod method = TweenMethod::Linear;
        bool is_explicit = false;
    };

    // Readers take the command's tokens (token 0 the command word) as a view; those that read an
    // option from the last token drop it from the caller's view.

    // The objects named from token 1 on; a last range option is dropped and widens the search.
    static TweenObjs getTweenObjsFromTokens(std::span<const std::wstring>& tokens, bool include_ending);
    static std::vector<std::shared_ptr<NObj>> getTweenObjsFromTokens_Helper(std::span<const std::wstring> tokens,
                                                                            int32_t& token_count, SearchRange range,
                                                                            bool include_ending);
    // The same without objects that scripts may not end (screen spaces and the screen excepted).
    static TweenObjs getDestroyableTweenObjsFromTokens(std::span<const std::wstring>& tokens, bool include_ending);
    static SearchRange getScreenspaceRangeFromToken(std::span<const std::wstring> tokens);

    // 2 for a last "skipNone", which is dropped; else 0.
    static int32_t getSkipConditionFromToken(std::span<const std::wstring>& tokens);
    // Whole milliseconds, or a number followed by "ups" (units per second); a last "oneFrameOnly"
    // marks one frame only.
    static DurationToken getDurationFromToken(std::span<const std::wstring> tokens, int32_t index);
    // "a" followed by a number gives that method (its low 8 bits; the unknown method's number gives
    // Linear with an error); any other text the default.
    static MethodToken getTweenMethodFromToken(const std::wstring& token,
                                               const std::optional<TweenInfo::Duration>& duration = std::nullopt,
                                               TweenType type = TweenType::Undefined);
    static MethodToken getTweenMethodFromTokens(std::span<const std::wstring> tokens, int32_t index,
                                                const std::optional<TweenInfo::Duration>& duration, TweenType type);
    // Linear for speeds and instant changes, else the colour default or the general default (Linear
    // without system variables).
    static TweenMethod getDefaultTweenMethod(const std::optional<TweenInfo::Duration>& duration, TweenType type);
    // The camera takes the camera default in place of a default that is not Linear.
    static TweenMethod ResolveTweenMethod(NObj& obj, const MethodToken& choice);

    // The object's current values for the type; empty after a failed check for a type without.
    static std::vector<float> getInitVals(NObj& obj, TweenType type);
    // The given values, plus the start values when relative; the start values when the lengths differ.
    static std::vector<float> setTweenDestVals(const std::vector<float>& initvals,
                                               const std::vector<float>& destvals_origin, bool relative);
    // Replaces the "current value" markers by the current values, then adds the start to the given
    // end values when relative.
    static void setTweenInitDestVals(std::vector<float>& initVals, std::vector<float>& destVals, bool relative,
                                     const std::vector<float>& curvals);

    // The loop command's settings for the tweens of the one line it runs.
    static void SetLoopConfig(int32_t play_type, int32_t repetitions);
    static void ApplyLoopConfig(TweenInfo& tween);

    // A parser is parsing a '.' line that nothing has made wait yet.
    static bool IsParserWaitingOnSync();
    // That parser now waits for a command to finish.
    static bool finalise_parser_sync_cmd_state();
    // Lets the parser that waits on the synchronous tween go on; true when it was waiting.
    static bool release_parser_sync_cmd_state_if_needed(const TweenInfo& tween);

    // The distance covered in time c while the speed changes evenly from a to b.
    static float JumpOffset(float a, float b, float c) { return a * c + (b - a) * 0.5f * c; }

    // Marks in value lists: the object's current value, and a channel left alone.
    static constexpr float kCurrentValue = 3.40282347e38f;
    static constexpr float kLeaveAlone = 1.17549435e-38f;

private:
    static int32_t s_loop_play_type;
    static int32_t s_loop_reps;
};

}  // namespace zav
