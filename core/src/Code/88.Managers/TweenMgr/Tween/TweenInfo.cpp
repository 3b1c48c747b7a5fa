#include "Code/88.Managers/TweenMgr/Tween/TweenInfo.h"

#include <algorithm>
#include <cmath>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/LineTrackHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

TweenInfo::TweenInfo(Target target_, TweenType type, TweenMethod tweenMethod_, const Duration& duration_,
                     const std::vector<float>& initVals_, const std::vector<float>& destVals_,
                     bool killEntityWhenDone_)
    : target(std::move(target_)),
      tweenType(type),
      method(tweenMethod_),
      killEntityWhenDone(killEntityWhenDone_),
      trigger_line(LineTrackHelper::GetCurScriptLine()),
      screenspace_name(SysVars::GetCurrentScreenspaceName()),
      duration(duration_),
      initVals(initVals_),
      destVals(destVals_)
{
    CHECK(initVals.size() == destVals.size());
    CHECK(tweenMethod_ != TweenMethod::unknown);

    double overall = 0.0;
    switch (duration.type) {
        case DurationType::total_time_ms:
        case DurationType::timed_open_end:
            overall = duration.time;
            break;
        case DurationType::unit_per_sec:
            if (method != TweenMethod::Linear) {
                ZAV_LOG_ERROR(L"cannot use unit_per_sec tween on acceleration != TweenMethod::Linear");
                break;
            }
            // A speed of 0 would never arrive (or divide 0 by 0): the change is instant instead.
            if (duration.time != 0.0) {
                double squares = 0.0;
                const size_t channels = std::min(initVals.size(), destVals.size());
                for (size_t i = 0; i < channels; ++i) {
                    const double difference = static_cast<double>(destVals[i]) - static_cast<double>(initVals[i]);
                    squares += difference * difference;
                }
                overall = std::sqrt(squares) / duration.time * 1000.0;
            }
            break;
        case DurationType::untimed:
            break;
        default:
            CHECK(false);
            break;
    }
    // Also turns a NaN into 0.
    duration_overall_ms = std::max(0.0, overall);
}

std::wstring TweenInfo::GetTargetName() const
{
    if (const std::wstring* name = std::get_if<std::wstring>(&target); name && !name->empty())
        return *name;
    if (NObj* const* obj = std::get_if<NObj*>(&target); obj && *obj)
        return (*obj)->getName();
    return L"_undefined_target_";
}

void TweenInfo::SetRepetitions(int32_t count)
{
    if (count < 0)
        return;
    tween_reps_dest = -1;
    if (tween_play_type == 1)
        tween_reps_dest = count;
    else if (tween_play_type == 2)
        tween_reps_dest = count * 2;
    tween_reps_cur = 0;
}

bool TweenInfo::ShouldSkipToEnd() const
{
    if (!LineTrackHelper::IsGameplayMode())
        return true;
    return skip_condition == 0 && CoreHelper::SysVars_Exists() &&
           CoreHelper::SysVars().sysTextReadMethod == TextReadMethod::read_skip;
}

bool TweenInfo::IsFixedStep() const
{
    return duration.type != DurationType::total_time_ms && method != TweenMethod::Linear;
}

bool TweenInfo::IsFinished(double& real_ms)
{
    if (duration.one_frame_only)
        return true;
    if (duration.type == DurationType::untimed || duration.type == DurationType::timed_open_end)
        return false;
    if (std::isnan(real_ms) || std::isnan(duration_overall_ms) || real_ms < duration_overall_ms)
        return false;
    if (duration_overall_ms == 0.0)
        return true;
    if (tween_reps_dest >= 0) {
        ++tween_reps_cur;
        // At or past the count, so that a count of 0 also runs once.
        if (tween_reps_cur >= tween_reps_dest)
            return true;
    }
    switch (tween_play_type) {
        case 0:
            return true;
        case 2:
            std::swap(initVals, destVals);
            passed_ms = 0.0;
            real_ms = 0.0;
            return false;
        case 1: {
            passed_ms = 0.0;
            real_ms = 0.0;
            const std::vector<std::wstring> tokens = ParseHandler::Line2ZavTokens(tween_loop_cmd);
            if (!tokens.empty() && !tokens.front().empty() && NHelper::checkStringEndsInTwo(tokens.front())) {
                // The relative form goes on from where it ended, by the same offset.
                const size_t channels = std::min(initVals.size(), destVals.size());
                std::vector<float> nextDest = destVals;
                for (size_t i = 0; i < channels; ++i)
                    nextDest[i] = destVals[i] + (destVals[i] - initVals[i]);
                initVals = destVals;
                destVals = std::move(nextDest);
            } else if (CTweenMgr::Exists()) {
                // Back to the start values at once.
                std::vector<float> dest = destVals;
                const double time = duration.time;
                destVals = initVals;
                duration.time = 0.0;
                CTweenMgr::GetInstance().applyTween(*this, 0.0, 0.0);
                destVals = std::move(dest);
                duration.time = time;
            }
            return false;
        }
        default:
            // Stays at its end values without ending.
            return false;
    }
}

void TweenInfo::BindSourceParser()
{
    if (duration_overall_ms == 0.0)
        return;
    if (!CParserMgr::Exists())
        return;
    Parser* parser = CParserMgr::GetInstance().CurParser_Parsing_Optional();
    if (!parser)
        return;
    source_script_custom_id = parser->getCustomId();
    source_script_id = parser->unique_id;
    if (parser->getParserState() == ParserState::TRY_WAIT_CMDFIN) {
        isSyncCmd = true;
        finishSyncCmd();
    }
}

bool TweenInfo::finishSyncCmd()
{
    if (!isSyncCmd)
        return false;
    if (CTweenHelper::finalise_parser_sync_cmd_state()) {
        ZAV_LOG(L"sync tween on: '{}'", GetTargetName());
        return true;
    }
    isSyncCmd = false;
    return false;
}

bool TweenInfo::operator==(const TweenInfo& other) const
{
    return tweenType == other.tweenType && method == other.method && killEntityWhenDone == other.killEntityWhenDone &&
           source_script_custom_id == other.source_script_custom_id && source_script_id == other.source_script_id &&
           trigger_line == other.trigger_line && isSyncCmd == other.isSyncCmd &&
           screenspace_name == other.screenspace_name && skip_condition == other.skip_condition &&
           passed_ms == other.passed_ms && duration.type == other.duration.type &&
           duration.time == other.duration.time && duration.one_frame_only == other.duration.one_frame_only &&
           tween_loop_cmd == other.tween_loop_cmd && tween_play_type == other.tween_play_type &&
           tween_reps_dest == other.tween_reps_dest && tween_reps_cur == other.tween_reps_cur &&
           initVals == other.initVals && destVals == other.destVals && extra_data == other.extra_data;
}

}  // namespace zav
