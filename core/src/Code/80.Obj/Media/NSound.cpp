#include "Code/80.Obj/Media/NSound.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/MediaPlayerLink.h"
#include "Code/80.Obj/Media/MediaVolumeHelper.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NSound::IsSkippingOn()
{
    if (!CoreHelper::SysVars_Exists() || CoreHelper::SysVars().sysTextReadMethod != TextReadMethod::read_skip)
        return false;
    if (!CParserMgr::Exists() || !CParserMgr::GetInstance().HasMainParser())
        return true;
    const Parser* top = CParserMgr::GetInstance().TopMostParser();
    if (!top)
        return true;
    const ParserState state = top->getParserState();
    return state == ParserState::PARSE_CONT || state == ParserState::PARSE_FIN ||
           state == ParserState::PARSE_SCRIPT_FIN;
}

sSound::sSound() { CMediaPlayerLink::AddSoundComponents(*this); }

NSound::NSound(const std::wstring& name, NType type) : StateObj<sSound>(type, name) { InitConnection(); }

std::shared_ptr<NSound> NSound::Create(const std::wstring& name, const std::wstring& file, bool repeat, float volume)
{
    const std::shared_ptr<NSound> sound = CreateLoaded<NSound>(name, L"SFX/", file, repeat, StreamLifetime::temporary);
    if (!sound)
        return nullptr;
    sound->GetState().GetComponent<CVolume>().val = volume;
    sound->UpdateObj(0);
    return sound;
}

SoundPlayer* NSound::Player() { return GetState().GetComponent<CSoundPlayer>().GetPlayer(); }

bool NSound::loadSoundFromFile(const NFilepath& path, bool repeat, StreamLifetime lifetime)
{
    sSound& record = GetState();
    CPlayable& playable = record.GetComponent<CPlayable>();
    if (playable.GetPlayState() != PlayState::stopped) {
        CHECK(playable.GetPlayState() == PlayState::stopped);
        return false;
    }
    if (CCommandHelper::tokenIsCmdOption(path.relative_path_from_zav_top(), L"none"))
        return true;
    return CMediaPlayerLink::StartSilent(record.GetComponent<CSoundPlayer>(), playable, path, lifetime, repeat);
}

bool NSound::loadScriptFile(std::wstring_view folder, const std::wstring& file, bool repeat, StreamLifetime lifetime)
{
    return loadSoundFromFile(EvalZavPath(folder, NHelper::RemoveQuotes(file)), repeat, lifetime);
}

bool NSound::InitConnection()
{
    CMediaPlayerLink::Connect(*this, GetState().GetComponent<CPlayable>(), [this] { return Player(); });
    return true;
}

void NSound::OnStateReverted() { GetState().GetComponent<CPlayable>().ResendIfSourceDiffers(); }

void NSound::Update(double ms)
{
    StateObj<sSound>::Update(ms);
    sSound& record = GetState();
    SoundPlayer* player = record.GetComponent<CSoundPlayer>().GetPlayer();
    if (!player) {
        // Only a hand-edited save makes one; it would otherwise fail a check every frame.
        ZAV_LOG_ERROR(L"sound object '{}' has no sound to play. ending it", getName());
        Destroy();
        return;
    }
    const PlayState state = record.GetComponent<CPlayable>().GetPlayState();
    if (getNType() == NType::sound_bgvoice)
        return;

    const bool looping = player->getLooping();
    const bool skipping = IsSkippingOn();
    const bool ended = state == PlayState::ended && !record.GetComponent<CTweenCtrl>().IsTweening();
    if ((!CoreHelper::CoreVars().gameplaymode.load() && !looping) || ended || (skipping && !looping)) {
        Destroy();
        return;
    }
    if (getNType() == NType::sound_voice)
        return;

    if (skipping || !CMediaVolumeHelper::IsGainAllowed() || !CMediaVolumeHelper::Switch(L"vn_sysMasterVolumeOn") ||
        !CMediaVolumeHelper::Switch(L"vn_sysSfxVolumeOn"))
        player->SetVolume(0);
    else if (state == PlayState::playing)
        SetSfxVolume(record.GetComponent<CVolume>().val);
}

void NSound::SetKindVolume(const wchar_t* kindName, float volume, const char* function)
{
    SoundPlayer* player = Player();
    if (!player) {
        ReportFailedCheck("player", __FILE__, __LINE__, function, "");
        return;
    }
    player->SetVolume(CMediaVolumeHelper::KindPercent(kindName, volume));
}

void NSound::SetSfxVolume(float volume) { SetKindVolume(L"vn_sysSfxVolume", volume, "SetSfxVolume"); }

void NSound::SetVoiceVolume(float volume) { SetKindVolume(L"vn_sysVoiceVolume", volume, "SetVoiceVolume"); }

int32_t NSound::GetCurAmplitude(int32_t offset_ms)
{
    SoundPlayer* player = Player();
    if (!player) {
        CHECK(player);
        return 0;
    }
    return player->getCurAmplitude(offset_ms);
}

bool NSound::should_create_sound(sSound& record)
{
    const SoundPlayer* player = record.GetComponent<CSoundPlayer>().GetPlayer();
    if (!player) {
        CHECK(player);
        return false;
    }
    return player->getLooping();
}

}  // namespace zav
