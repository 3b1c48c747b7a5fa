// The particle maker in saves: the object element with every range in "properties";
// NParticleMaker::CreateFromData. Its particles are saved as its children by the scene.
#include "Code/80.Obj/Particle/NParticleMaker.h"

#include "Code/80.Obj/00/SavedField.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

namespace {

constexpr SavedField<sParticleMaker> kMakerValues[] = {
    {L"filepath_or_anim_name", &sParticleMaker::filepath_or_anim_name},
    {L"spawn_delay_min_ms", &sParticleMaker::spawn_delay_min_ms},
    {L"spawn_delay_max_ms", &sParticleMaker::spawn_delay_max_ms},
    {L"lifetime_min_ms", &sParticleMaker::lifetime_min_ms},
    {L"lifetime_max_ms", &sParticleMaker::lifetime_max_ms},
    {L"count_max", &sParticleMaker::count_max},
};

constexpr SavedElement<sParticleMaker, CoreMath::Vector3f> kMakerVectors[] = {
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

constexpr SavedElement<sParticleMaker, CoreMath::Colour> kMakerColours[] = {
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
    SaveFields<sParticleMaker>(properties, record, kMakerValues);
    SaveElements<sParticleMaker, CoreMath::Vector3f>(properties, record, kMakerVectors);
    SaveElements<sParticleMaker, CoreMath::Colour>(properties, record, kMakerColours);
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
    LoadFields<sParticleMaker>(properties, record, kMakerValues);
    LoadElements<sParticleMaker, CoreMath::Vector3f>(properties, record, kMakerVectors, {});
    LoadElements<sParticleMaker, CoreMath::Colour>(properties, record, kMakerColours, CoreMath::Colour::White);
    maker->_next_spawn_delay_ms = NHelperXML::attributeDouble(properties, L"next_spawn_delay_ms");
    maker->_gathered_ms = NHelperXML::attributeDouble(properties, L"gathered_ms");
    return maker;
}

}  // namespace zav
