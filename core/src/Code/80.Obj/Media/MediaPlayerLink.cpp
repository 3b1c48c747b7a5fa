#include "Code/80.Obj/Media/MediaPlayerLink.h"

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/90.Utility/Check.h"

namespace zav {

void CMediaPlayerLink::AddSoundComponents(NState_Abstract& record)
{
    record.AddComponent<CTweenCtrl>();
    record.AddComponent<CVolume>();
    record.AddComponent<CPlayable>(PlayState::not_started);
    record.AddComponent<CSoundPlayer>();
}

std::shared_ptr<AudioData> CMediaPlayerLink::LoadAudio(const NFilepath& path, StreamLifetime lifetime)
{
    if (!CAudioMgr::Exists())
        return nullptr;
    return CAudioMgr::GetInstance().GetResource(path, lifetime);
}

bool CMediaPlayerLink::StartSilent(CSoundPlayer& component, CPlayable& playable, const NFilepath& path,
                                   StreamLifetime lifetime, bool repeat)
{
    std::shared_ptr<AudioData> audio = LoadAudio(path, lifetime);
    if (!audio)
        return false;
    std::shared_ptr<SoundPlayer> player = SoundPlayer::Create(std::move(audio));
    component.SetPlayer(player);
    if (!player)
        return false;
    player->SetVolume(0);
    player->PlayLooping(repeat);
    playable.SetPlayState(PlayState::playing);
    return true;
}

void CMediaPlayerLink::Connect(const NObj& owner, CPlayable& playable, std::function<SoundPlayer*()> player)
{
    playable.SetStateSource([&owner, player] {
        SoundPlayer* source = player();
        return source ? FollowedState(owner, source->UpdatePlayState()) : PlayState::stopped;
    });
    playable.SetChangeListener([player](PlayState state, PlayState /*previous*/) {
        if (SoundPlayer* source = player())
            DrivePlayer(*source, state);
    });
    playable.SetPlayState(PlayState::stopped);
}

PlayState CMediaPlayerLink::FollowedState(const NObj& owner, PlayState src_status)
{
    if (src_status != PlayState::unknown && src_status != PlayState::not_started)
        return src_status;
    if (owner.IsRunStateUnchanged())
        return src_status;
    CHECK(src_status != PlayState::unknown && src_status != PlayState::not_started);
    return PlayState::stopped;
}

bool CMediaPlayerLink::KeepRunningTarget(std::shared_ptr<NObj>& target, const std::wstring& target_name)
{
    if (!target && !target_name.empty())
        target = CObjHelper::getSoundObjWithName(target_name);
    return target && target->GetRunState() == NRunState::running;
}

}  // namespace zav
