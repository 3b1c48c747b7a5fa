#include "Code/80.Obj/Media/NVoice.h"

#include <optional>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Media/MediaVolumeHelper.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"

namespace zav {

NVoice::NVoice(const std::wstring& name) : NSound(name, NType::sound_voice) {}

std::shared_ptr<NVoice> NVoice::Create(const std::wstring& name, const std::wstring& file)
{
    return CreateLoaded<NVoice>(name, L"Voices/", file, false, StreamLifetime::dont_cache);
}

void NVoice::Update(double ms)
{
    NSound::Update(ms);
    // The sound's update has ended a voice without a player and said why.
    if (!Player())
        return;
    sSound& record = GetState();

    if (!CMediaVolumeHelper::VoiceSwitchOn(volume_on_var)) {
        SetVoiceVolume(0.0f);
        return;
    }
    if (IsSkippingOn() || !CMediaVolumeHelper::IsGainAllowed() || !CMediaVolumeHelper::Switch(L"vn_sysMasterVolumeOn") ||
        !CMediaVolumeHelper::Switch(L"vn_sysVoiceVolumeOn")) {
        SetVoiceVolume(0.0f);
        return;
    }
    if (record.GetComponent<CPlayable>().GetPlayState() != PlayState::playing)
        return;

    const std::optional<float> factor = CMediaVolumeHelper::VoiceFactor(volume_var);
    SetVoiceVolume(factor ? *factor * record.GetComponent<CVolume>().val : 0.0f);
}

}  // namespace zav
