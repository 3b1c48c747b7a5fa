// The movie object in saves: NMovie::SaveObjToData and NMovie::CreateFromData.
#include "Code/80.Obj/Media/NMovie.h"

#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferAbstract.h"
#include "Code/81.Components/Playable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

double NMovie::GetPositionMs() const { return _movie ? _movie->GetPositionMs() : 0.0; }

bool NMovie::HasSaveForm()
{
    return !_movie || (_movie->_playState != PlayState::ended && (_repeat || !_movie->IsFinished()));
}

bool NMovie::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    const sMovie& record = GetState();
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"playFilename", GetPlayFilename().GetFilepathFromTop());
    NHelperXML::appendAttribute(properties, L"repeat", _repeat);
    NHelperXML::appendAttribute(properties, L"chromakey_use", record.chromakey_use);
    NHelperXML::appendAttribute(properties, L"chromakey_debug", record.chromakey_debug);
    record.chromakey.SaveToData(NHelperXML::appendChild(properties, L"chromakey"));
    NHelperXML::appendAttribute(properties, L"similarity", record.similarity);
    NHelperXML::appendAttribute(properties, L"smoothness", record.smoothness);
    NHelperXML::appendAttribute(properties, L"spill", record.spill);
    NHelperXML::appendAttribute(properties, L"on_finish_display_type", static_cast<int>(record.on_finish_display_type));
    NHelperXML::appendAttribute(properties, L"position_ms", GetPositionMs());
    return true;
}

std::shared_ptr<NMovie> NMovie::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NMovie> obj =
        MadeFromData(obj_node, [](const std::wstring& name, const pugi::xml_node&) { return Create(name); });
    if (!obj)
        return nullptr;
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    const PlayState saved = obj->GetState().GetComponent<CPlayable>().GetPlayState();
    // The restored play state has no tie to a back end yet; the connection makes it not_started.
    obj->InitConnection();
    // A file that cannot be opened still gives the object: the rest of the scene loads with it.
    obj->loadMovieFromFile(NFilepath(NHelperXML::attributeText(properties, L"playFilename")),
                           NHelperXML::attributeBool(properties, L"repeat"));
    sMovie& record = obj->GetState();
    record.chromakey_use = NHelperXML::attributeBool(properties, L"chromakey_use");
    record.chromakey_debug = NHelperXML::attributeBool(properties, L"chromakey_debug");
    const pugi::xml_node key = NHelperXML::childNamed(properties, L"chromakey");
    if (key)
        record.chromakey.LoadFromData(key);
    record.similarity = NHelperXML::attributeFloat(properties, L"similarity");
    record.smoothness = NHelperXML::attributeFloat(properties, L"smoothness");
    record.spill = NHelperXML::attributeFloat(properties, L"spill");
    record.on_finish_display_type = NHelperXML::attributeInt(properties, L"on_finish_display_type");
    obj->InitConnection();
    obj->GetState().GetComponent<CPlayable>().SetPlayState(saved);
    const double position = NHelperXML::attributeDouble(properties, L"position_ms");
    if (position > 0.0 && obj->_movie && !obj->_movie->SeekMs(position))
        ZAV_LOG_WARNING(L"movie '{}' cannot resume at {} ms: its format cannot seek, so it plays from the start",
                        obj->getName(), static_cast<int64_t>(position));
    return obj;
}

}  // namespace zav
