// The image of a textured object: a still image, a frame animation stepped by expression-valued frame
// times, or an image transition from one image to another, with the texture queries the render
// buffers ask every draw.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Code/81.Components/Component.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/90.Utility/Rect.h"

namespace zav {

class Texture;

// Values of SpriteAnimationData::anim_type: what happens after the last frame.
struct AnimLoopType {
    enum : int32_t { HOLD_LAST = 0, REPEAT = 1, REPEAT_BACK_AND_FORTH = 2 };
};

struct AnimFrameInfo {
    NFilepath texture_filepath;
    // Stays empty in cache-light mode.
    std::shared_ptr<Texture> texture_cached;
    CoreMath::Rect<float> uv_rect{0, 0, 1, 1};
    // Milliseconds as expression text, evaluated each time the frame is shown.
    std::wstring duration_token;
    // The frame time is the evaluated token times this.
    int32_t frame_span = 1;
};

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
    // The data's frames_total_duration_ms_override (a tile object's walk speed) before the
    // transition set it to 0; the end of the transition puts it back.
    double frames_total_duration_ms_override_before = -1.0;
};

struct SpriteAnimationData {
    // The image or animation name last loaded; empty when nothing is shown by name.
    std::wstring anim_name;
    std::optional<CoreMath::Vector2i> texture_render_size_override;
    // 0 frames keep their textures; 2 cache-light: frames keep none.
    int32_t texture_cache_mode = 0;
    // Time on the current frame, or in the running transition.
    double frame_passed_ms = 0;
    double frame_duration_ms = -1.0;
    // Above 0: every frame lasts this divided by the frame count.
    double frames_total_duration_ms_override = -1.0;
    std::vector<AnimFrameInfo> anim_vec;
    int32_t frame_idx = -1;
    int32_t anim_type = AnimLoopType::HOLD_LAST;
    int32_t anim_dir = 0;
    // Runs to play before the animation stops; -1 is endless.
    int32_t anim_reps_dest = -1;
    // Runs completed so far.
    int32_t anim_reps_done = -1;
    bool invertedVer = false;
    bool invertedHor = false;
    // Non-zero: the shown frame blends into the next one over the frame time.
    int32_t transition_type = 0;
    bool play_animation = true;
    // While paused: -1 stops at once, an index runs on until that frame shows.
    int32_t pause_animation_at_idx = -1;
};

class CSpriteAnimationCtrl : public CComponent {
public:
    enum AnimDir : int32_t { FORWARD = 0, BACKWARD = 1 };

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CSpriteAnimationCtrl>(*this); }
    void SaveToData(pugi::xml_node& components) const override;
    void Update(double ms) override;
    // Nothing plays, no transition runs and the size the image gives is taken.
    bool Rests() const override;
    void OnOwnerTerminated() override { ReleaseCacheLightTextures(); }

    // Null, after a failed check, for another element or an image that no longer loads.
    static std::unique_ptr<CSpriteAnimationCtrl> CreateFromData(const pugi::xml_node& component_node);

    // Exchanges everything but the owning record with the other component: an object that keeps a
    // second animation of its own shows it through its record for one draw.
    void SwapContent(CSpriteAnimationCtrl& other)
    {
        CComponentContainer* const mine = _container;
        CComponentContainer* const theirs = other._container;
        std::swap(*this, other);
        _container = mine;
        other._container = theirs;
    }

    const SpriteAnimationData& GetData() const { return _data; }
    SpriteAnimationData& GetData() { return _data; }
    std::wstring getAnimationName() const { return _data.anim_name; }
    bool HasAnimation() const { return !_data.anim_vec.empty(); }

    // ---- Loading (SpriteAnimation_texture_load.cpp) ----
    // A still image under "Images/" or a named animation of "animationRes". Builds aside and
    // commits only on success: a failure logs why, returns false and changes nothing. A running
    // transition ends first (its waiting script goes on).
    bool loadTextureFromFile(const std::wstring& name);
    // The builders of the three record kinds, from the start index of the frame data.
    bool loadAnimationFromInfo(const std::vector<std::wstring>& tokens, int32_t start);
    bool loadAnimationFromInfoEx(const std::vector<std::wstring>& tokens, int32_t start);
    bool loadAnimationFromSheet(const std::vector<std::wstring>& tokens, int32_t start);
    // Shows the region of the texture without an animation, and sizes the record's transform to
    // it ((0, 0, 0) without a texture). Always true.
    bool ResetAnimationData(std::shared_ptr<Texture> texture, const CoreMath::Rect<float>& uv);
    // Erases the frame images of a cache-light animation from the texture cache, once.
    void ReleaseCacheLightTextures();
    // Changes the image to the destination over the duration, by a rule image when one is named.
    // sync: the current script waits until the transition ends. A failed start changes nothing.
    bool StartImageTransition(const std::wstring& destination, const std::wstring& rule, double duration_ms,
                              bool sync);

    // ---- Texture queries ----
    // The region shown now; none without a texture.
    std::optional<TextureInfo> GetCurrentTextureInfo_Optional() const;
    // The same for callers that hold a loaded texture; without one a failed check and an empty record.
    TextureInfo GetCurrentTextureInfo() const;
    // The region the shown frame blends into: the next frame's while blending, else the shown one.
    std::optional<TextureInfo> GetNextTransitionTextureInfo_Optional() const;
    TextureInfo GetNextTransitionTextureInfo() const;
    // The elapsed fraction of the frame time, 0 to 1; 0 without frames, 1 for a frame time of 0.
    float GetTransitionProgress() const;
    const ImageTransitionInfo& GetTransitionData() const { return _image_transition_info; }
    // Frames present, a counted number of runs, and not all of them played yet.
    bool IsAnimationRunning() const
    {
        return !_data.anim_vec.empty() && _data.anim_reps_dest > 0 && _data.anim_reps_done != _data.anim_reps_dest;
    }
    // The frame that would follow the index; no state is touched.
    int32_t nextFrameIndexFrom(int32_t index) const;
    // The frame's texture, fetched (and kept outside cache-light mode) when not held yet.
    bool getTextureForFrameIdx(int32_t index, std::shared_ptr<Texture>& out);

    // ---- Playback (SpriteAnimation_update.cpp) ----
    void UpdateAnimation(double ms);
    // Shows the frame from its start; false, after an error, for an index outside the frames.
    bool UpdateAnimationToIdx(int32_t index);
    void RestartAnimation();
    // False, after "invalid animation time", for a value of 0 or less.
    static bool token_evalutes_to_valid_frame_time(double value);

    // The part of the texture shown now.
    CoreMath::Rect<float> texture_uv_rect{0, 0, 0, 0};

private:
    // The frame time of the frame's token; nullopt when it does not evaluate to a valid time.
    static std::optional<double> EvaluateFrameTime(const std::wstring& token);
    CoreMath::Vector2i FrameSize() const;
    // A failed check whose reported text is not the code's own condition.
    static void ReportCheck(const char* text, const char* file, int line, const char* function);
    // Clears the flag and lets a waiting script go on.
    void EndTransitionState();
    void EndImageTransition();

    SpriteAnimationData _data;
    std::shared_ptr<Texture> _texture;
    ImageTransitionInfo _image_transition_info;
    bool cache_light_released = false;
};

}  // namespace zav
