// The sprite animation component: the frames an object shows and how often they repeat.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/81.Components/Component.h"
#include "Code/90.Utility/Rect.h"

namespace zav {

class Texture;

struct AnimFrameInfo {};

// What the render buffers draw: a region of a texture and the pixel size it is drawn at.
struct TextureInfo {
    std::shared_ptr<Texture> texture;
    // Fractions of the texture; y counts from the bottom.
    CoreMath::Rect<float> uv_rect;
    CoreMath::Vector2i render_size;
};

// An image transition: the old image fades, or wipes by a rule image, into the new one.
struct ImageTransitionInfo {
    // The rule image; none for a plain cross-fade.
    std::shared_ptr<Texture> alpha_texture;
    bool _is_image_transition = false;
    std::wstring dest_texture_name_in_images;
    std::wstring alpha_texture_name_in_images;
    // A script line waits for the transition.
    bool sync_cmd = false;
    int32_t src_script_idx = 0;
};

struct SpriteAnimationData {
    std::vector<AnimFrameInfo> anim_vec;
    // Runs to play before the animation stops; -1 is endless.
    int32_t anim_reps_dest = -1;
    // Runs completed so far.
    int32_t anim_reps_done = -1;
};

class CSpriteAnimationCtrl : public CComponent {
public:
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CSpriteAnimationCtrl>(*this); }

    const SpriteAnimationData& GetData() const { return _data; }
    SpriteAnimationData& GetData() { return _data; }

    // Loads a still image (a script name under "Images/") through the texture manager; false, after
    // "texture does not exist:{}", when it cannot be had.
    bool loadTextureFromFile(const std::wstring& name);

    // The region shown now; none without a texture.
    std::optional<TextureInfo> GetCurrentTextureInfo_Optional() const;
    // The same for callers that hold a loaded texture; without one a failed check and an empty record.
    TextureInfo GetCurrentTextureInfo() const;
    // The region the shown one blends into: the shown one itself while no transition runs.
    std::optional<TextureInfo> GetNextTransitionTextureInfo_Optional() const;
    TextureInfo GetNextTransitionTextureInfo() const;
    // The elapsed fraction of the blend into the next region, 0 to 1; 0 while none runs.
    float GetTransitionProgress() const { return 0.0f; }
    const ImageTransitionInfo& GetTransitionData() const { return _image_transition_info; }

    // Shows the region of the texture without an animation, and sizes the record's transform to
    // it ((0, 0, 0) without a texture). Always true.
    bool ResetAnimationData(std::shared_ptr<Texture> texture, const CoreMath::Rect<float>& uv);

    // The part of the texture shown now.
    CoreMath::Rect<float> texture_uv_rect{0, 0, 0, 0};
    // When set, the render size of the current texture information.
    std::optional<CoreMath::Vector2i> texture_render_size_override;

    // Frames present, a counted number of runs, and not all of them played yet.
    bool IsPlayingCountedRuns() const
    {
        return !_data.anim_vec.empty() && _data.anim_reps_dest >= 1 && _data.anim_reps_done != _data.anim_reps_dest;
    }

private:
    SpriteAnimationData _data;
    ImageTransitionInfo _image_transition_info;
    std::shared_ptr<Texture> _texture;
};

}  // namespace zav
