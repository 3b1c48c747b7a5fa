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
    std::shared_ptr<Texture> _texture;
};

}  // namespace zav
