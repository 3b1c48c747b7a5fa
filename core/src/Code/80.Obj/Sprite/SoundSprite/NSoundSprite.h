// A sound image: shows, at a fixed interval, the picture whose loudness threshold fits the current
// amplitude of a playing audio object (a mouth that moves with a voice), at once or cross-fading.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class CSpriteBuffer;
class SoundPlayer;

class sSoundSprite : public NState_Abstract {
public:
    // Renderable, animation, transform, colour, play state (playing), tweens, mask and shader
    // effects, in that order.
    sSoundSprite();
};

class NSoundSprite : public StateObj<sSoundSprite> {
public:
    explicit NSoundSprite(const std::wstring& name);
    ~NSoundSprite() override;

    // infos: (minimum amplitude 0 to 255, image) pairs, at least two; a repeated amplitude keeps the
    // later image. The audio object may not exist yet; a name held by a non-audio object gives null
    // after "{} is not an audio object". Shows the default image; not yet in the scene.
    static std::shared_ptr<NSoundSprite> Create(const std::wstring& name, const std::wstring& sound_obj_name,
                                                int32_t judge_interval_ms, int32_t relative_offset_ms,
                                                const std::vector<std::pair<int32_t, std::wstring>>& infos,
                                                int32_t transition_type);
    // Null after a failed check, among them a threshold child not named "info".
    static std::shared_ptr<NSoundSprite> CreateFromData(const pugi::xml_node& obj_node);

    // Shows the image of the lowest threshold of 0 or more.
    bool LoadDefaultTexture();
    // The image of the highest threshold not above the amplitude; the lowest one's below them all.
    std::wstring ImageForAmplitude(int32_t amplitude) const;

    // Every judge interval: binds the audio object by name when needed and shows the image for its
    // amplitude. The object's own play state does not stop it.
    void Update(double ms) override;
    void Draw(double ms) override;
    // The object, then "properties" with the settings and an "info" child per threshold.
    bool SaveObjToData(pugi::xml_node obj_node) override;

    const std::map<int32_t, std::wstring>& GetThresholds() const { return _image_thresholds; }
    const std::wstring& GetSoundObjName() const { return _sound_obj_name; }
    double GetJudgeIntervalMs() const { return _judge_next_frame_time_ms; }
    int32_t GetRelativeOffsetMs() const { return _judge_relative_offset_ms; }
    int32_t GetTransitionType() const { return _transition_type; }

private:
    // The audio object of the name, bound when it has a player; false (logged) when the search fails.
    bool BindSoundObj();

    std::map<int32_t, std::wstring> _image_thresholds;
    std::wstring _sound_obj_name;
    std::shared_ptr<NObj> _sound_obj;
    double _judge_next_frame_time_ms = 0.0;
    double _time_passed_since_texture_change_ms = 0.0;
    int32_t _judge_relative_offset_ms = 0;
    int32_t _transition_type = 1;
    std::shared_ptr<CSpriteBuffer> _sprite_buffer;
};

}  // namespace zav
