// The sound-effect object in saves: NSound::SaveObjToData and NSound::CreateFromData.
#include "Code/80.Obj/Media/NSound.h"

#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NSound::HasSaveForm()
{
    const SoundPlayer* player = GetState().GetComponent<CSoundPlayer>().GetPlayer();
    return player && player->getLooping();
}

bool NSound::SaveObjToData(pugi::xml_node obj_node)
{
    sSound& record = GetState();
    if (!should_create_sound(record))
        return false;
    if (!NObj::SaveObjToData(obj_node))
        return false;
    const SoundPlayer* player = record.GetComponent<CSoundPlayer>().GetPlayer();
    const AudioData* audio = player ? player->getAudioData() : nullptr;
    if (!audio) {
        ReportFailedCheck("player", __FILE__, __LINE__, __func__, "");
        return false;
    }
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"m_filepath_from_root", audio->getFilepath().GetFilepathFromTop());
    NHelperXML::appendAttribute(properties, L"repeat", player->getLooping());
    return true;
}

bool NSound::LoadFromData(NSound& sound, const pugi::xml_node& obj_node, StreamLifetime lifetime)
{
    // What cannot be read has said why; the caller leaves the sound out.
    if (!NObj::InitFromData(sound, obj_node))
        return false;
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    CPlayable& playable = sound.GetState().GetComponent<CPlayable>();
    const PlayState saved = playable.GetPlayState();
    playable.SetPlayState(PlayState::stopped);
    if (!sound.loadSoundFromFile(NFilepath(NHelperXML::attributeText(properties, L"m_filepath_from_root")), true,
                                 lifetime))
        return false;
    sound.InitConnection();
    if (saved == PlayState::playing)
        sound.GetState().GetComponent<CPlayable>().SetPlayState(PlayState::playing);
    return true;
}

bool NSound::SavedLooping(const pugi::xml_node& obj_node)
{
    return NHelperXML::attributeBool(NHelperXML::childNamed(obj_node, L"properties"), L"repeat");
}

std::wstring NSound::SavedName(const pugi::xml_node& obj_node) { return NHelperXML::attributeText(obj_node, L"name"); }

std::shared_ptr<NSound> NSound::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        ReportFailedCheck("obj_node", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    return CreateLoopingFromData<NSound>(
        obj_node, StreamLifetime::temporary);
}

}  // namespace zav
