/*
 * Advances a sprite's frame animation by elapsed time and ends timed image transitions. An update
 * first gives an unsized object its image's size, then adds the passed milliseconds to the current
 * frame; once that frame's duration is reached, either the transition's destination image is
 * loaded or the loop type picks the next index. Entering a frame sets index, texture, rectangle
 * and duration together and restarts the frame's clock. Ending a transition can also release a
 * script parser that waits for it.
 */
#include <cmath>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

void CSpriteAnimationCtrl::Update(double ms)
{
    // An object whose size was never set takes its image's.
    if (_texture && _container) {
        if (CTransform* transform = _container->TryGetComponent<CTransform>()) {
            const CoreMath::Vector3f bounds = transform->GetBounds();
            // One non-zero side counts as a set size. The rectangle holds fractions of the image:
            // a 256 by 128 texture with a rectangle 0.25 wide and 0.5 high gives bounds of 64 by
            // 64.
            if (bounds.x() == 0.0f && bounds.y() == 0.0f) {
                const CoreMath::Vector2i pixels = _texture->getSize();
                transform->SetBounds(static_cast<float>(pixels.x()) * texture_uv_rect.width(),
                                     static_cast<float>(pixels.y()) * texture_uv_rect.height(), 0.0f);
            }
        }
    }
    if (!_data.anim_vec.empty())
        UpdateAnimation(ms);
}

// Moves on by at most one frame per call, since entering a frame resets the passed time: with 16
// ms ticks a 40 ms frame ends at 48, and the surplus 8 ms are not carried over.
void CSpriteAnimationCtrl::UpdateAnimation(double ms)
{
    SpriteAnimationData& data = _data;
    const bool transition = _image_transition_info._is_image_transition;
    if (data.anim_reps_dest >= 0 && data.anim_reps_done == data.anim_reps_dest)
        return;
    // With a pause index set, a stopped animation still runs on until it reaches that frame; -1
    // stops it where it is. A transition ignores the pause.
    if (!data.play_animation && (data.pause_animation_at_idx == -1 || data.pause_animation_at_idx == data.frame_idx) &&
        !transition)
        return;
    const auto count = static_cast<int32_t>(data.anim_vec.size());
    // Recomputed on each pass because entering a frame replaces the duration with the frame's own:
    // 900 ms over 3 frames gives 300 each.
    if (data.frames_total_duration_ms_override > 0 && count > 0)
        data.frame_duration_ms = data.frames_total_duration_ms_override / count;

    const bool skipping =
        CoreHelper::SysVars_Exists() && CoreHelper::SysVars().sysTextReadMethod == TextReadMethod::read_skip;
    // While skipping, a finite animation moves one frame per update and a transition ends at once;
    // endless loops keep their pace.
    if (skipping && (data.anim_reps_dest > 0 || transition)) {
        data.frame_passed_ms = data.frame_duration_ms;
    } else {
        data.frame_passed_ms += ms;
        if (data.frame_passed_ms < data.frame_duration_ms)
            return;
    }

    if (transition) {
        EndImageTransition();
        return;
    }

    const int32_t next = data.anim_dir == FORWARD ? data.frame_idx + 1 : data.frame_idx - 1;
    if (next < 0) {
        // Back and forth counts a repetition when the backward pass runs off frame 0, which stays
        // shown after the last one.
        if (data.anim_reps_dest > 0 && data.anim_type == AnimLoopType::REPEAT_BACK_AND_FORTH) {
            if (++data.anim_reps_done == data.anim_reps_dest)
                return;
        }
        data.anim_dir = FORWARD;
        UpdateAnimationToIdx(count == 1 ? 0 : 1);
        return;
    }
    if (next < count) {
        UpdateAnimationToIdx(next);
        return;
    }
    if (data.anim_reps_dest > 0 &&
        (data.anim_type == AnimLoopType::HOLD_LAST || data.anim_type == AnimLoopType::REPEAT)) {
        // With REPEAT, 3 frames and a target of 2, the indices run 0 1 2 0 1 2 and then stay at 2.
        if (++data.anim_reps_done == data.anim_reps_dest) {
            data.frame_idx = count - 1;
            return;
        }
    }
    switch (data.anim_type) {
    case AnimLoopType::HOLD_LAST:
        data.frame_idx = count - 1;
        return;
    case AnimLoopType::REPEAT:
        UpdateAnimationToIdx(0);
        return;
    case AnimLoopType::REPEAT_BACK_AND_FORTH:
        data.anim_dir = BACKWARD;
        // The last frame was just shown, so turning back starts one before it: 4 frames run 0 1 2
        // 3 2 1 0.
        UpdateAnimationToIdx(count < 3 ? 0 : count - 2);
        return;
    default:
        UpdateAnimationToIdx(next);
        return;
    }
}

bool CSpriteAnimationCtrl::UpdateAnimationToIdx(int32_t index)
{
    if (_data.anim_vec.empty() || index < 0 || index >= static_cast<int32_t>(_data.anim_vec.size())) {
        ZAV_LOG_ERROR(L"cannot update animation to idx: {}", index);
        return false;
    }
    // The index moves before the texture is fetched; if that fails, the rectangle, duration and
    // passed time keep their former values.
    _data.frame_idx = index;
    if (!getTextureForFrameIdx(index, _texture))
        return false;
    const AnimFrameInfo& frame = _data.anim_vec[static_cast<size_t>(index)];
    texture_uv_rect = frame.uv_rect;
    const std::optional<double> time = EvaluateFrameTime(frame.duration_token);
    // The time is cut to whole milliseconds before the span applies: 33.7 with a span of 3 gives
    // 99. A failed evaluation gives 0, so the next update moves on.
    _data.frame_duration_ms = time ? std::trunc(*time) * frame.frame_span : 0.0;
    _data.frame_passed_ms = 0;
    return true;
}

void CSpriteAnimationCtrl::RestartAnimation()
{
    if (!_data.anim_vec.empty())
        UpdateAnimationToIdx(0);
}

bool CSpriteAnimationCtrl::token_evalutes_to_valid_frame_time(double value)
{
    // NaN fails this comparison too and is rejected like 0.
    if (value > 0)
        return true;
    ZAV_LOG_ERROR(L"invalid animation time: '{}' evaluates to <= 0", value);
    return false;
}

std::optional<double> CSpriteAnimationCtrl::EvaluateFrameTime(const std::wstring& token)
{
    if (!CVarParserMgr::Exists()) {
        CHECK(CVarParserMgr::Exists());
        return std::nullopt;
    }
    const auto [value, failed] = CVarParserMgr::GetInstance().ParseZavNumberExpression(token);
    if (failed || !token_evalutes_to_valid_frame_time(value))
        return std::nullopt;
    return value;
}

void CSpriteAnimationCtrl::EndTransitionState()
{
    ImageTransitionInfo& info = _image_transition_info;
    if (!info._is_image_transition)
        return;
    info._is_image_transition = false;
    _data.frames_total_duration_ms_override = info.frames_total_duration_ms_override_before;
    if (info.sync_cmd && CParserMgr::Exists()) {
        const std::shared_ptr<Parser> parser = CParserMgr::GetInstance().GetParserAtIndex_Optional(info.src_script_idx);
        // Only a parser still waiting for the command is resumed; another state is left alone.
        if (parser && parser->getParserState() == ParserState::WAIT_CMDFIN)
            parser->setParserState(ParserState::PARSE_CONT);
    }
}

void CSpriteAnimationCtrl::EndImageTransition()
{
    EndTransitionState();
    // The transition's frames go, so the destination loads even when it is the name shown before.
    _data.anim_name.clear();
    const std::wstring destination = _image_transition_info.dest_texture_name_in_images;
    if (!loadTextureFromFile(destination))
        ReportCheck("loadTextureFromFile(_image_transition_info.dest_texture_name_in_images)", __FILE__, __LINE__,
                    "UpdateAnimation");
}

}  // namespace zav

namespace zav {

// True when Update would change nothing, so its bounds test must stay the exact opposite of the
// one in Update.
bool CSpriteAnimationCtrl::Rests() const
{
    if (!_data.anim_vec.empty() || _image_transition_info._is_image_transition)
        return false;
    if (!_texture || !_container)
        return true;
    const CTransform* transform = _container->TryGetComponent<CTransform>();
    if (!transform)
        return true;
    const CoreMath::Vector3f bounds = transform->GetBounds();
    return bounds.x() != 0.0f || bounds.y() != 0.0f;
}

}  // namespace zav
