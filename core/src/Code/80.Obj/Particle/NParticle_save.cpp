// The particle in saves: the object element with its "properties"; NParticle::CreateFromData. The
// scene load hangs it under its maker again.
#include "Code/80.Obj/Particle/NParticle.h"

#include "Code/80.Obj/00/SavedField.h"
#include "Code/89.Misc/Helper_xml.h"

namespace zav {

namespace {

constexpr SavedField<NParticle> kParticleTimes[] = {
    {L"time_passed_ms", &NParticle::time_passed_ms},
    {L"lifetime_ms", &NParticle::lifetime_ms},
};
constexpr SavedElement<NParticle, CoreMath::Vector3f> kParticleVectors[] = {
    {L"velocity", &NParticle::velocity},         {L"acceleration", &NParticle::acceleration},
    {L"rotation_start", &NParticle::rotation_start}, {L"rotation_end", &NParticle::rotation_end},
    {L"zoom_start", &NParticle::zoom_start},     {L"zoom_end", &NParticle::zoom_end},
};
constexpr SavedElement<NParticle, CoreMath::Colour> kParticleColours[] = {
    {L"colour_start", &NParticle::colour_start},
    {L"colour_end", &NParticle::colour_end},
};

}  // namespace

bool NParticle::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    SaveFields<NParticle>(properties, *this, kParticleTimes);
    SaveElements<NParticle, CoreMath::Vector3f>(properties, *this, kParticleVectors);
    SaveElements<NParticle, CoreMath::Colour>(properties, *this, kParticleColours);
    return true;
}

std::shared_ptr<NParticle> NParticle::CreateFromData(const pugi::xml_node& obj_node)
{
    const std::shared_ptr<NParticle> particle = MadeFromData(
        obj_node, [](const std::wstring&, const pugi::xml_node&) { return std::make_shared<NParticle>(); });
    if (!particle)
        return nullptr;
    particle->SetOwnerObj(particle.get());
    const pugi::xml_node properties = NHelperXML::childNamed(obj_node, L"properties");
    LoadFields<NParticle>(properties, *particle, kParticleTimes);
    LoadElements<NParticle, CoreMath::Vector3f>(properties, *particle, kParticleVectors, {});
    LoadElements<NParticle, CoreMath::Colour>(properties, *particle, kParticleColours, CoreMath::Colour::White);
    return particle;
}

}  // namespace zav
