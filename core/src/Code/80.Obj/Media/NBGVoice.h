// A background voice: a looping murmur or crowd from "Voices/" at the game's voice volume, switched
// by the music switch. It fades in when it starts, fades out while a voice whose name starts with
// its prefix plays, and fades back in when that voice has finished. Saved with its settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/Media/NSound.h"

namespace zav {

class NBGVoice : public NSound {
public:
    enum class FadeMode : uint8_t { none = 0, fading_in = 1, fading_out = 2 };

    explicit NBGVoice(const std::wstring& name);

    // Loaded and started silent, looping; empty when it cannot be played. The caller sets the
    // settings and the volume and adds it to the scene.
    static std::shared_ptr<NBGVoice> Create(const std::wstring& name, const std::wstring& file);
    // Plays from the start when it was playing, with its settings, and fades in again.
    static std::shared_ptr<NBGVoice> CreateFromData(const pugi::xml_node& obj_node);

    void Update(double ms) override;
    // The sound's "properties" plus the settings below.
    bool SaveObjToData(pugi::xml_node obj_node) override;

    // Names of script variables, read every update: the volume in percent (empty: 100) and a switch
    // that must hold true (empty: always on).
    std::wstring volume_var;
    // It fades out while a voice whose name starts with this plays (case counts); empty: any voice.
    std::wstring pause_on_voice_with_prefix;
    double fade_total_ms = 300.0;
    std::wstring volume_on_var;

    FadeMode fade_mode = FadeMode::none;
    double fade_passed_ms = 0.0;
    // No matching voice played at the last update; false at first, so a new one fades in.
    bool no_voice_playing = false;

private:
    bool NoMatchingVoicePlays() const;
    // Starts or reverses a fade when the matching voices start or stop.
    void FollowVoices();
};

}  // namespace zav
