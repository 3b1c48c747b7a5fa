#include "Code/80.Obj/Media/NBGVoice.h"

#include <algorithm>
#include <optional>

#include "Code/80.Obj/Media/MediaVolumeHelper.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"

namespace zav {

NBGVoice::NBGVoice(const std::wstring& name) : NSound(name, NType::sound_bgvoice) {}

std::shared_ptr<NBGVoice> NBGVoice::Create(const std::wstring& name, const std::wstring& file)
{
    return CreateLoaded<NBGVoice>(name, L"Voices/", file, true, StreamLifetime::temporary);
}

bool NBGVoice::NoMatchingVoicePlays() const
{
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithNType(NType::sound_voice)) {
        const CPlayable* playable = obj->GetAbstractState().TryGetComponent<CPlayable>();
        if (!playable || playable->GetPlayState() != PlayState::playing)
            continue;
        if (pause_on_voice_with_prefix.empty() || obj->getName().starts_with(pause_on_voice_with_prefix))
            return false;
    }
    return true;
}

void NBGVoice::FollowVoices()
{
    const bool previous = no_voice_playing;
    no_voice_playing = NoMatchingVoicePlays();
    if (no_voice_playing == previous)
        return;
    const FadeMode next = no_voice_playing ? FadeMode::fading_in : FadeMode::fading_out;
    if (fade_mode == FadeMode::none)
        fade_passed_ms = 0.0;
    else if (fade_mode != next)
        // The level goes on from where the reversed fade had brought it.
        fade_passed_ms = std::max(fade_total_ms - fade_passed_ms, 0.0);
    fade_mode = next;
}

void NBGVoice::Update(double ms)
{
    NSound::Update(ms);
    SoundPlayer* player = Player();
    // The sound's update has ended one without a player and said why.
    if (!player)
        return;
    if (!CMediaVolumeHelper::IsGainAllowed() || !CMediaVolumeHelper::Switch(L"vn_sysMasterVolumeOn") ||
        !CMediaVolumeHelper::Switch(L"vn_sysBgmVolumeOn") || !CMediaVolumeHelper::VoiceSwitchOn(volume_on_var)) {
        player->SetVolume(0.0f);
        return;
    }
    sSound& record = GetState();
    if (record.GetComponent<CPlayable>().GetPlayState() != PlayState::playing)
        return;

    FollowVoices();
    if (!no_voice_playing && fade_mode == FadeMode::none) {
        player->SetVolume(0.0f);
        return;
    }

    const std::optional<float> level = CMediaVolumeHelper::VoiceFactor(volume_var);
    if (!level) {
        player->SetVolume(0.0f);
        return;
    }
    float factor = *level;

    if (fade_mode != FadeMode::none) {
        fade_passed_ms += ms;
        // The frame that completes a fade sets no gain; the next one sets the full level or silence.
        if (fade_passed_ms >= fade_total_ms) {
            fade_mode = FadeMode::none;
            return;
        }
        const double t = std::min(1.0, fade_passed_ms / fade_total_ms);
        factor = static_cast<float>(factor * (fade_mode == FadeMode::fading_out ? 1.0 - t : t));
    }
    SetVoiceVolume(factor * record.GetComponent<CVolume>().val);
}

}  // namespace zav
