// The particle in saves: the object element with its "properties"; NParticle::CreateFromData. The
// scene load hangs it under its maker again.
#include "Code/80.Obj/Particle/NParticle.h"

#include "Code/89.Misc/Helper_xml.h"

namespace zav {

namespace {

struct ParticleVectorField {
    const wchar_t* name;
    CoreMath::Vector3f NParticle::*member;
};
constexpr ParticleVectorField kParticleVectors[] = {
    {L"velocity", &NParticle::velocity},         {L"acceleration", &NParticle::acceleration},
    {L"rotation_start", &NParticle::rotation_start}, {L"rotation_end", &NParticle::rotation_end},
    {L"zoom_start", &NParticle::zoom_start},     {L"zoom_end", &NParticle::zoom_end},
};

}  // namespace

bool NParticle::SaveObjToData(pugi::xml_node obj_node)
{
    if (!NObj::SaveObjToData(obj_node))
        return false;
    pugi::xml_node properties = NHelperXML::appendChild(obj_node, L"properties");
    NHelperXML::appendAttribute(properties, L"time_passed_ms", time_passed_ms);
    NHelperXML::appendAttribute(properties, L"lifetime_ms", lifetime_ms);
    for (const ParticleVectorField& vector : kParticleVectors)
        (this->*vector.member).SaveToData(NHelperXML::appendChild(properties, vector.name));
    colour_start.SaveToData(NHelperXML::appendChild(properties, L"colour_start"));
    colour_end.SaveToData(NHelperXML::appendChild(properties, L"colour_end"));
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
    particle->time_passed_ms = NHelperXML::attributeDouble(properties, L"time_passed_ms");
    particle->lifetime_ms = NHelperXML::attributeDouble(properties, L"lifetime_ms");
    for (const ParticleVectorField& vector : kParticleVectors) {
        CoreMath::Vector3f value;
        if (const pugi::xml_node node = NHelperXML::childNamed(properties, vector.name))
            value.LoadFromData(node);
        (*particle).*vector.member = value;
    }
    const auto colour = [&properties](const wchar_t* name) {
        const pugi::xml_node node = NHelperXML::childNamed(properties, name);
        return node ? CoreMath::Colour(node) : CoreMath::Colour::White;
    };
    particle->colour_start = colour(L"colour_start");
    particle->colour_end = colour(L"colour_end");
    return particle;
}

}  // namespace zav
