// The synced sound in saves: NSyncSound::SaveObjToData and NSyncSound::CreateFromData.
#include "Code/80.Obj/Media/NSyncSound.h"

#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioData.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NSyncSound::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    const SoundPlayer* player = Player();
    const AudioData* audio = player ? player->getAudioData() : nullptr;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"filepath", audio ? audio->getFilepath().GetFilepathFromTop() : L"");
    NHelperXML::appendAttribute(properties, L"repeat", player && player->getLooping());
    // So that a restored sound finds its target again.
    NHelperXML::appendAttribute(properties, L"_target_name", _target_name);
    return true;
}

std::shared_ptr<NSyncSound> NSyncSound::CreateFromData(const pugi::xml_node& obj_node)
{
    if (!obj_node) {
        ReportFailedCheck("obj_node", __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    if (!NHelperXML::attributeBool(properties, L"repeat"))
        return nullptr;
    const std::shared_ptr<NSyncSound> sync =
        Restored(std::make_shared<NSyncSound>(NHelperXML::attributeText(obj_node, L"name")), obj_node);
    if (!sync)
        return nullptr;
    CPlayable& playable = sync->GetState().GetComponent<CPlayable>();
    const PlayState saved = playable.GetPlayState();
    playable.SetPlayState(PlayState::stopped);
    if (!sync->loadSoundFromFile(NFilepath(NHelperXML::attributeText(properties, L"filepath")), true)) {
        ReportFailedCheck("obj->loadSoundFromFile( tstring(properties_node.attribute(L\"filepath\").as_string()), "
                          "properties_node.attribute(L\"repeat\").as_bool() )",
                          __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    sync->_target_name = NHelperXML::attributeText(properties, L"_target_name");
    sync->InitConnection();
    if (saved == PlayState::playing)
        sync->GetState().GetComponent<CPlayable>().SetPlayState(PlayState::playing);
    return sync;
}

}  // namespace zav
