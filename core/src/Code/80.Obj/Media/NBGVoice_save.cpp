// The background voice in saves: the sound's "properties" with its variables, prefix and fade
// length. Its fade state starts afresh after a load.
#include "Code/80.Obj/Media/NBGVoice.h"

#include "Code/89.Misc/Helper_xml.h"

namespace zav {

bool NBGVoice::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NSound::SaveObjToData(obj_node))
        return false;
    pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"volume_var", volume_var);
    NHelperXML::appendAttribute(properties, L"pause_on_voice_with_prefix", pause_on_voice_with_prefix);
    NHelperXML::appendAttribute(properties, L"fade_total_ms", fade_total_ms);
    NHelperXML::appendAttribute(properties, L"volume_on_var", volume_on_var);
    return true;
}

std::shared_ptr<NBGVoice> NBGVoice::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NBGVoice> voice = CreateLoopingFromData<NBGVoice>(
        obj_node, StreamLifetime::temporary);
    if (!voice)
        return nullptr;
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    voice->volume_var = NHelperXML::attributeText(properties, L"volume_var");
    voice->pause_on_voice_with_prefix = NHelperXML::attributeText(properties, L"pause_on_voice_with_prefix");
    // A node without a length fades in no time.
    voice->fade_total_ms = NHelperXML::attributeFloat(properties, L"fade_total_ms");
    voice->volume_on_var = NHelperXML::attributeText(properties, L"volume_on_var");
    return voice;
}

}  // namespace zav
