/*
 * Answers what a textured object shows now, what that blends into and how far the blend has got.
 * The optional queries return nothing when there is no texture; their plain counterparts turn that
 * into a failed check and an empty record. The index walk is const, so the blend query can look
 * ahead without moving the animation. Only the per-frame texture fetch changes state here, and
 * only the frame's cached texture.
 */
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"

#include <algorithm>

#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/90.Utility/Check.h"

namespace zav {

std::optional<TextureInfo> CSpriteAnimationCtrl::GetCurrentTextureInfo_Optional() const
{
    if (!_texture)
        return std::nullopt;
    CoreMath::Vector2i size;
    if (_data.texture_render_size_override) {
        size = *_data.texture_render_size_override;
    } else {
        size = FrameSize();
    }
    return TextureInfo{_texture, texture_uv_rect, size};
}

TextureInfo CSpriteAnimationCtrl::GetCurrentTextureInfo() const
{
    auto val = GetCurrentTextureInfo_Optional();
    CHECK(val.has_value());
    return val.value_or(TextureInfo{});
}

std::optional<TextureInfo> CSpriteAnimationCtrl::GetNextTransitionTextureInfo_Optional() const
{
    if (_data.anim_vec.empty() || _data.transition_type == 0)
        return GetCurrentTextureInfo_Optional();
    const int32_t next = nextFrameIndexFrom(_data.frame_idx);
    // HOLD_LAST names the last frame as its own successor, so that frame blends into the region
    // already shown. The range test also covers an anim_type the walk does not know, for which an
    // index past the end comes back.
    if (next == _data.frame_idx || next < 0 || next >= static_cast<int32_t>(_data.anim_vec.size()))
        return GetCurrentTextureInfo_Optional();
    const AnimFrameInfo& frame = _data.anim_vec[static_cast<size_t>(next)];
    std::shared_ptr<Texture> texture = frame.texture_cached;
    if (!texture && CTextureMgr::Exists())
        texture = CTextureMgr::GetInstance().GetResource(frame.texture_filepath, StreamLifetime::temporary);
    if (!texture)
        return std::nullopt;
    // The target carries no draw size of its own; take the size from the shown region.
    return TextureInfo{std::move(texture), frame.uv_rect, {0, 0}};
}

TextureInfo CSpriteAnimationCtrl::GetNextTransitionTextureInfo() const
{
    auto val = GetNextTransitionTextureInfo_Optional();
    CHECK(val.has_value());
    return val.value_or(TextureInfo{});
}

float CSpriteAnimationCtrl::GetTransitionProgress() const
{
    if (_data.anim_vec.empty())
        return 0.0f;
    // A frame time of 0 (after an invalid token) is over at once; never hand the shader 0 / 0.
    if (_data.frame_duration_ms <= 0.0)
        return 1.0f;
    // Time past the end is capped: 150 of 100 ms gives 1.
    return static_cast<float>(std::min(1.0, _data.frame_passed_ms / _data.frame_duration_ms));
}

int32_t CSpriteAnimationCtrl::nextFrameIndexFrom(int32_t index) const
{
    const auto count = static_cast<int32_t>(_data.anim_vec.size());
    if (count == 0)
        return _data.frame_idx;
    // With 4 frames in REPEAT_BACK_AND_FORTH, forward from 3 gives 4, which becomes 2; backward
    // from 0 gives -1, which becomes 1. The direction itself is not flipped here.
    const int32_t next = _data.anim_dir == FORWARD ? index + 1 : index - 1;
    if (next < 0) {
        CHECK(_data.anim_type == AnimLoopType::REPEAT_BACK_AND_FORTH);
        return count == 1 ? 0 : 1;
    }
    if (next < count)
        return next;
    switch (_data.anim_type) {
    case AnimLoopType::HOLD_LAST:
        return count - 1;
    case AnimLoopType::REPEAT:
        return 0;
    case AnimLoopType::REPEAT_BACK_AND_FORTH:
        // For a single frame count - 2 would be -1, so short lists go to 0.
        return count < 3 ? 0 : count - 2;
    default:
        return next;
    }
}

// The output is written only on success, so a caller that passes its shown texture keeps the old
// image after a failure.
bool CSpriteAnimationCtrl::getTextureForFrameIdx(int32_t index, std::shared_ptr<Texture>& out)
{
    const bool inside = index >= 0 && static_cast<size_t>(index) < _data.anim_vec.size();
    if (!inside) {
        ReportCheck("((frame_index >= 0) && (frame_index < data.anim_vec.size()))", __FILE__, __LINE__, __func__);
        return false;
    }
    AnimFrameInfo& frame = _data.anim_vec[static_cast<size_t>(index)];
    if (frame.texture_cached) {
        out = frame.texture_cached;
        return true;
    }
    std::shared_ptr<Texture> texture;
    if (CTextureMgr::Exists())
        texture = CTextureMgr::GetInstance().GetResource(frame.texture_filepath, StreamLifetime::temporary);
    if (!texture) {
        ZAV_LOG_ERROR(L"animation texture does not exist: {}", frame.texture_filepath.GetFilepathFromTop());
        return false;
    }
    if (_data.texture_cache_mode != 2)
        frame.texture_cached = texture;
    out = std::move(texture);
    return true;
}

void CSpriteAnimationCtrl::ReportCheck(const char* text, const char* file, int line, const char* function)
{
    ReportFailedCheck(text, file, line, function, "");
    Os::BreakIfDebuggerPresent(false);
}

CoreMath::Vector2i CSpriteAnimationCtrl::FrameSize() const
{
    if (!_texture)
        return {0, 0};
    // A 256 x 128 texture with a region of 0.25 by 0.5 gives 64 x 64; fractions of a pixel are
    // dropped.
    const CoreMath::Vector2i pixels = _texture->getSize();
    return {static_cast<int>(static_cast<float>(pixels.x()) * texture_uv_rect.width()),
            static_cast<int>(static_cast<float>(pixels.y()) * texture_uv_rect.height())};
}

}  // namespace zav
