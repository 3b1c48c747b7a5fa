// The sprite animation component: the frames an object shows and how often they repeat.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Code/81.Components/Component.h"

namespace zav {

class Texture;

struct AnimFrameInfo {};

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
