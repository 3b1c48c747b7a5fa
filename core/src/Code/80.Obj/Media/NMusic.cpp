#include "Code/80.Obj/Media/NMusic.h"

#include <limits>

#include "Code/80.Obj/Media/MediaPlayerLink.h"
#include "Code/80.Obj/Media/MediaVolumeHelper.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/90.Utility/Check.h"

namespace zav {

sMusic::sMusic() { CMediaPlayerLink::AddSoundComponents(*this); }

NMusic::NMusic(const std::wstring& name) : StateObj<sMusic>(NType::sysBackgroundMusic, name) { InitConnection(); }

std::shared_ptr<NMusic> NMusic::Create(const std::wstring& name, const NFilepath& path, bool loop, float volume)
{
    auto music = std::make_shared<NMusic>(name);
    if (!music->loadBgmStreamFromFile(path, loop))
        return nullptr;
    music->GetState().GetComponent<CVolume>().val = volume;
    music->UpdateObj(0);
    return music;
}

bool NMusic::loadBgmStreamFromFile(const NFilepath& path, bool loop)
{
    sMusic& record = GetState();
    CSoundPlayer& component = record.GetComponent<CSoundPlayer>();
    if (component.GetPlayer()) {
        ReportFailedCheck("!player", __FILE__, __LINE__, __func__, "");
        return false;
    }
    std::shared_ptr<AudioData> audio = CMediaPlayerLink::LoadAudio(path, StreamLifetime::temporary);
    if (!audio)
        return false;
    record._audio = audio;
    std::shared_ptr<SoundPlayer> player = SoundPlayer::Create(std::move(audio));
    if (!player)
        return false;
    component.SetPlayer(player);
    player->SetVolume(0);
    player->PlayLooping(loop);
    record.GetComponent<CPlayable>().SetPlayState(PlayState::playing);
    return true;
}

SoundPlayer* NMusic::GetMusic()
{
    SoundPlayer* player = GetState().GetComponent<CSoundPlayer>().GetPlayer();
    CHECK(player);
    return player;
}

void NMusic::SetLoopRegion(int32_t start_ms, int32_t end_ms)
{
    GetState(NStateGetMethod::PUSH)._loop_region = {start_ms, end_ms};
    SoundPlayer* player = GetMusic();
    if (!player)
        return;
    // No region is the whole buffer: the old points would keep a stretch the record no longer holds.
    if (start_ms == -1 && end_ms == -1)
        player->setLoopPoints(0, std::numeric_limits<int32_t>::max());
    else
        player->setLoopPoints(start_ms, end_ms);
}

void NMusic::ApplyRevertedLoopRegion()
{
    sMusic& record = GetState();
    SoundPlayer* player = record.GetComponent<CSoundPlayer>().GetPlayer();
    if (!player || !record._audio)
        return;
    const bool whole = record._loop_region.x() == -1 && record._loop_region.y() == -1;
    const int32_t start_ms = whole ? 0 : record._loop_region.x();
    const int32_t end_ms = whole ? std::numeric_limits<int32_t>::max() : record._loop_region.y();
    if (!record._audio->HasLoopPoints(start_ms, end_ms))
        player->setLoopPoints(start_ms, end_ms);
}

NFilepath NMusic::GetPlayFilename()
{
    const sMusic& record = GetState();
    return record._audio ? record._audio->getFilepath() : NFilepath();
}

bool NMusic::InitConnection()
{
    CPlayable& playable = GetState().GetComponent<CPlayable>();
    playable.SetStateSource([this] {
        SoundPlayer* player = GetState().GetComponent<CSoundPlayer>().GetPlayer();
        return player ? CMediaPlayerLink::FollowedState(*this, player->UpdatePlayState()) : PlayState::not_started;
    });
    playable.SetChangeListener([this](PlayState state, PlayState /*previous*/) {
        if (SoundPlayer* player = GetState().GetComponent<CSoundPlayer>().GetPlayer())
            CMediaPlayerLink::DrivePlayer(*player, state);
    });
    playable.SetPlayState(PlayState::stopped);
    return true;
}

void NMusic::UpdateVolume(SoundPlayer& player)
{
    sMusic& record = GetState();
    if (record.GetComponent<CPlayable>().GetPlayState() != PlayState::playing)
        return;
    if (!CMediaVolumeHelper::IsGainAllowed() || !CMediaVolumeHelper::Switch(L"vn_sysMasterVolumeOn") ||
        !CMediaVolumeHelper::Switch(L"vn_sysBgmVolumeOn")) {
        player.SetVolume(0);
        return;
    }
    player.SetVolume(CMediaVolumeHelper::KindPercent(L"vn_sysBgmVolume", record.GetComponent<CVolume>().val));
}

void NMusic::OnStateReverted() { GetState().GetComponent<CPlayable>().ResendIfSourceDiffers(); }

void NMusic::Update(double ms)
{
    StateObj<sMusic>::Update(ms);
    if (_stateTrimmed)
        ApplyRevertedLoopRegion();
    SoundPlayer* player = GetState().GetComponent<CSoundPlayer>().GetPlayer();
    if (!player)
        return;
    UpdateVolume(*player);
    if (player->UpdatePlayState() == PlayState::ended && !GetState().GetComponent<CTweenCtrl>().IsTweening())
        Destroy();
}

}  // namespace zav
