#include "Code/80.Obj/Media/NSyncSound.h"

#include <cmath>

#include "Code/80.Obj/Media/MediaPlayerLink.h"
#include "Code/80.Obj/Media/MediaVolumeHelper.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

bool IsTweening(const NState_Abstract& record)
{
    const CTweenCtrl* tweens = record.TryGetComponent<CTweenCtrl>();
    return tweens && tweens->IsTweening();
}

}  // namespace

sSyncSound::sSyncSound() { CMediaPlayerLink::AddSoundComponents(*this); }

NSyncSound::NSyncSound(const std::wstring& name) : StateObj<sSyncSound>(NType::sound_sync, name) { InitConnection(); }

std::shared_ptr<NSyncSound> NSyncSound::Create(const std::wstring& name, const std::wstring& file,
                                               const std::wstring& target_name, float volume)
{
    auto sync = std::make_shared<NSyncSound>(name);
    sync->_target_name = target_name;
    sync->_target = CObjHelper::getSoundObjWithName(target_name);
    if (!sync->_target) {
        ZAV_LOG_ERROR(L"could not find proper target: {}", target_name);
        return nullptr;
    }
    if (!sync->loadSoundFromFile(NFilepath(NHelper::RemoveQuotes(file)), true))
        return nullptr;
    sync->GetState().GetComponent<CVolume>().val = volume;
    sync->UpdateObj(0);
    return sync;
}

SoundPlayer* NSyncSound::Player() { return GetState().GetComponent<CSoundPlayer>().GetPlayer(); }

bool NSyncSound::loadSoundFromFile(const NFilepath& path, bool repeat)
{
    sSyncSound& record = GetState();
    CPlayable& playable = record.GetComponent<CPlayable>();
    if (playable.GetPlayState() != PlayState::stopped) {
        CHECK(playable.GetPlayState() == PlayState::stopped);
        return false;
    }
    return CMediaPlayerLink::StartSilent(record.GetComponent<CSoundPlayer>(), playable, path,
                                         StreamLifetime::temporary, repeat);
}

bool NSyncSound::InitConnection()
{
    CMediaPlayerLink::Connect(*this, GetState().GetComponent<CPlayable>(), [this] { return Player(); });
    return true;
}

void NSyncSound::OnStateReverted() { GetState().GetComponent<CPlayable>().ResendIfSourceDiffers(); }

void NSyncSound::Update(double ms)
{
    StateObj<sSyncSound>::Update(ms);
    sSyncSound& record = GetState();

    if (!CMediaPlayerLink::KeepRunningTarget(_target, _target_name)) {
        Destroy();
        return;
    }

    SoundPlayer* own = record.GetComponent<CSoundPlayer>().GetPlayer();
    const NState_Abstract& target_record = _target->GetAbstractState(NStateGetMethod::GET);
    const CSoundPlayer* target_component = target_record.TryGetComponent<CSoundPlayer>();
    SoundPlayer* theirs = target_component ? target_component->GetPlayer() : nullptr;
    if (!own || !theirs)
        return;

    const PlayState target_state = theirs->UpdatePlayState();
    if (target_state != PlayState::playing)
        _synced = false;
    if (own->UpdatePlayState() != target_state)
        record.GetComponent<CPlayable>().SetPlayState(target_state);

    // Taken over once per playing run of the target: correcting every frame would stutter.
    const float position = theirs->GetPlaybackMs();
    const float own_position = own->GetPlaybackMs();
    if (!_synced && (position != own_position || std::isnan(position) || std::isnan(own_position))) {
        own->SetPlaybackMs(position);
        _synced = true;
    }

    if (!CMediaVolumeHelper::IsGainAllowed()) {
        own->SetVolume(0);
        return;
    }
    float percent = theirs->GetVolume();
    // While both fade, the target's fade alone is heard.
    if (!(IsTweening(target_record) && IsTweening(record)))
        percent = percent * (record.GetComponent<CVolume>().val / 100.0f);
    own->SetVolume(percent);
}

}  // namespace zav
