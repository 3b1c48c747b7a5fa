// The voice in saves: a voice plays once, so the sound's save writes nothing for it; a node of its
// type loads only when it says the voice looped.
#include "Code/80.Obj/Media/NVoice.h"

#include "Code/89.Misc/Helper_xml.h"

namespace zav {

std::shared_ptr<NVoice> NVoice::CreateFromData(const pugi::xml_node& obj_node)
{
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    if (!NHelperXML::attributeBool(properties, L"repeat"))
        return nullptr;
    auto voice = std::make_shared<NVoice>(NHelperXML::attributeText(obj_node, L"name"));
    if (!LoadFromData(*voice, obj_node, StreamLifetime::dont_cache,
                      "obj->loadSoundFromFile( tstring(properties_node.attribute(L\"m_filepath_from_root\").as_string()), "
                      "properties_node.attribute(L\"repeat\").as_bool(), StreamLifetime::dont_cache )"))
        return nullptr;
    return voice;
}

}  // namespace zav
