// The music object in saves: NMusic::SaveObjToData and NMusic::CreateFromData.
#include "Code/80.Obj/Media/NMusic.h"

#include "Code/81.Components/Playable.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NMusic::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    sMusic& record = GetState();
    const SoundPlayer* player = record.GetComponent<CSoundPlayer>().GetPlayer();
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"playFilename", GetPlayFilename().GetFilepathFromTop());
    NHelperXML::appendAttribute(properties, L"repeat", player && player->getLooping());
    record._loop_region.SaveToData(NHelperXML::appendChild(properties, L"_loop_region"));
    return true;
}

std::shared_ptr<NMusic> NMusic::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NMusic> music = NewFromData<NMusic>(obj_node);
    if (!music)
        return nullptr;
    const PlayState saved = music->GetState().GetComponent<CPlayable>().GetPlayState();
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    if (!music->loadBgmStreamFromFile(NFilepath(NHelperXML::attributeText(properties, L"playFilename")),
                                      NHelperXML::attributeBool(properties, L"repeat"))) {
        ReportFailedCheck(
            "obj->loadBgmStreamFromFile( tstring(properties_node.attribute(L\"playFilename\").as_string()), "
            "properties_node.attribute(L\"repeat\").as_bool() )",
            __FILE__, __LINE__, __func__, "");
        return nullptr;
    }
    // A missing region fails its check and leaves none.
    CoreMath::Vector2i region{-1, -1};
    region.LoadFromData(NHelperXML::childNamed(properties, L"_loop_region"));
    music->SetLoopRegion(region.x(), region.y());
    music->InitConnection();
    if (saved == PlayState::playing)
        music->GetState().GetComponent<CPlayable>().SetPlayState(PlayState::playing);
    music->UpdateObj(0);
    return music;
}

}  // namespace zav
