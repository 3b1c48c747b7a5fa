// The particle maker in saves: the object element with every range in "properties";
// NParticleMaker::CreateFromData. Its particles are saved as its children by the scene.
#include "Code/80.Obj/Particle/NParticleMaker.h"

#include "Code/89.Misc/Helper_xml.h"

namespace zav {

namespace {

struct MakerFloatField {
    const wchar_t* name;
    float sParticleMaker::*member;
};
constexpr MakerFloatField kMakerFloats[] = {
    {L"spawn_delay_min_ms", &sParticleMaker::spawn_delay_min_ms},
    {L"spawn_delay_max_ms", &sParticleMaker::spawn_delay_max_ms},
    {L"lifetime_min_ms", &sParticleMaker::lifetime_min_ms},
    {L"lifetime_max_ms", &sParticleMaker::lifetime_max_ms},
};

struct MakerVectorField {
    const wchar_t* name;
    CoreMath::Vector3f sParticleMaker::*member;
};
constexpr MakerVectorField kMakerVectors[] = {
    {L"pos_range_min", &sParticleMaker::pos_range_min},
    {L"pos_range_max", &sParticleMaker::pos_range_max},
    {L"rotation_range_min", &sParticleMaker::rotation_range_min},
    {L"rotation_range_max", &sParticleMaker::rotation_range_max},
    {L"rotation_range_end_min", &sParticleMaker::rotation_range_end_min},
    {L"rotation_range_end_max", &sParticleMaker::rotation_range_end_max},
    {L"zoom_range_min", &sParticleMaker::zoom_range_min},
    {L"zoom_range_max", &sParticleMaker::zoom_range_max},
    {L"zoom_range_end_min", &sParticleMaker::zoom_range_end_min},
    {L"zoom_range_end_max", &sParticleMaker::zoom_range_end_max},
    {L"velocity_range_min", &sParticleMaker::velocity_range_min},
    {L"velocity_range_max", &sParticleMaker::velocity_range_max},
    {L"acceleration", &sParticleMaker::acceleration},
};

struct MakerColourField {
    const wchar_t* name;
    CoreMath::Colour sParticleMaker::*member;
};
constexpr MakerColourField kMakerColours[] = {
    {L"colour_range_start_min", &sParticleMaker::colour_range_start_min},
    {L"colour_range_start_max", &sParticleMaker::colour_range_start_max},
    {L"colour_range_end_min", &sParticleMaker::colour_range_end_min},
    {L"colour_range_end_max", &sParticleMaker::colour_range_end_max},
};

}  // namespace

bool NParticleMaker::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    const sParticleMaker& record = GetState();
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"filepath_or_anim_name", record.filepath_or_anim_name);
    for (const MakerFloatField& value : kMakerFloats)
        NHelperXML::appendAttribute(properties, value.name, record.*value.member);
    NHelperXML::appendAttribute(properties, L"count_max", record.count_max);
    for (const MakerVectorField& vector : kMakerVectors)
        (record.*vector.member).SaveToData(NHelperXML::appendChild(properties, vector.name));
    for (const MakerColourField& colour : kMakerColours)
        (record.*colour.member).SaveToData(NHelperXML::appendChild(properties, colour.name));
    // The spawn clock, so a loaded maker spawns when it would have, not at once.
    NHelperXML::appendAttribute(properties, L"next_spawn_delay_ms", _next_spawn_delay_ms);
    NHelperXML::appendAttribute(properties, L"gathered_ms", _gathered_ms);
    return true;
}

std::shared_ptr<NParticleMaker> NParticleMaker::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NParticleMaker> maker = NewFromData<NParticleMaker>(obj_node);
    if (!maker)
        return nullptr;
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    sParticleMaker& record = maker->GetState();
    record.filepath_or_anim_name = NHelperXML::attributeText(properties, L"filepath_or_anim_name");
    for (const MakerFloatField& value : kMakerFloats)
        record.*value.member = NHelperXML::attributeFloat(properties, value.name);
    record.count_max = NHelperXML::attributeInt(properties, L"count_max");
    for (const MakerVectorField& vector : kMakerVectors) {
        CoreMath::Vector3f read;
        if (const pugi::xml_node node = NHelperXML::childNamed(properties, vector.name))
            read.LoadFromData(node);
        record.*vector.member = read;
    }
    for (const MakerColourField& colour : kMakerColours) {
        const pugi::xml_node node = NHelperXML::childNamed(properties, colour.name);
        record.*colour.member = node ? CoreMath::Colour(node) : CoreMath::Colour::White;
    }
    maker->_next_spawn_delay_ms = NHelperXML::attributeDouble(properties, L"next_spawn_delay_ms");
    maker->_gathered_ms = NHelperXML::attributeDouble(properties, L"gathered_ms");
    return maker;
}

}  // namespace zav
