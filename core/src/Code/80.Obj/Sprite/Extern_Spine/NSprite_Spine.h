// A skeletal animation as a scene object: a skeleton file with its atlas, posed every frame by the
// Spine runtime, playing the animation its CState_Animation names, drawn as textured triangles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Buffers/VertexArrayBuffer.h"
#include "Code/88.Managers/RenderMgr/BlendMode.h"
#include "Platform/Spine/BlendMode.h"
#include "Platform/Spine/SkeletonRenderer.h"

namespace zav::Spine {
class Atlas;
class AnimationState;
class AnimationStateData;
class Skeleton;
class SkeletonData;
class TextureLoader;
}  // namespace zav::Spine

namespace zav {

class sSprite_Spine : public NState_Abstract {
public:
    // Renderable, animation (unused here), transform, colour, play state (playing), tweens, mask,
    // shader effects and the state animation, in that order.
    sSprite_Spine();
};

class NSprite_Spine : public StateObj<sSprite_Spine> {
public:
    explicit NSprite_Spine(const std::wstring& name);
    ~NSprite_Spine() override;

    // Paths under "Images/". Null, after one logged error, when a file is missing or does not read
    // or the animation does not exist; an empty animation name gives null without a message. The
    // caller places the object and adds it.
    static std::shared_ptr<NSprite_Spine> Create(const std::wstring& name, const std::wstring& skeleton_path,
                                                 const std::wstring& atlas_path, const std::wstring& animation,
                                                 bool repeat);
    // A saved object, with its saved animation (looping when it was). Null after a failed check.
    static std::shared_ptr<NSprite_Spine> CreateFromData(const pugi::xml_node& obj_node);

    // Applies a new animation name of the record: the first is set, later ones are queued with the
    // record's cross-fade. An unknown name is logged and put back to the playing one. True when a
    // name was applied.
    bool SyncState();
    // Whether the skeleton holds an animation of the name.
    bool HasAnimation(const std::wstring& name) const;

    // Nothing advances while paused.
    void Update(double ms) override;
    void Draw(double ms) override;
    void AddDrawState(FrameSignature& signature) override;
    bool SaveObjToData(pugi::xml_node obj_node) override;

    // The game paths the files were read from ("/images/hero.json").
    const std::wstring& GetSkeletonPath() const { return _skeleton_path; }
    const std::wstring& GetAtlasPath() const { return _atlas_path; }
    const std::wstring& GetAppliedAnimation() const { return _applied_animation; }
    const Spine::Skeleton* GetSkeleton() const { return _skeleton.get(); }
    const Spine::AnimationState* GetAnimationState() const { return _animation_state.get(); }

private:
    // Declared first so it outlives the atlas, whose release unloads the pages through it.
    std::shared_ptr<Spine::TextureLoader> _texture_loader;
    std::shared_ptr<Spine::Atlas> _atlas;
    std::shared_ptr<Spine::SkeletonData> _skeleton_data;
    std::shared_ptr<Spine::AnimationStateData> _animation_state_data;
    std::shared_ptr<Spine::Skeleton> _skeleton;
    std::shared_ptr<Spine::AnimationState> _animation_state;
    Spine::SkeletonRenderer _renderer;
    std::wstring _skeleton_path;
    std::wstring _atlas_path;
    std::wstring _applied_animation;
    // One per render command, kept from frame to frame with their GL buffers.
    std::vector<std::unique_ptr<CVertexArrayBuffer>> _vertex_array_buffers;
    std::vector<CVertexArrayBuffer::ArrayVertex> _vertices;
    std::vector<uint16_t> _indices;
};

// The engine's blend settings for a runtime blend mode; another value logs and gives "BlendAlpha".
BlendMode to_zav_blendmode(Spine::BlendMode mode);

}  // namespace zav
