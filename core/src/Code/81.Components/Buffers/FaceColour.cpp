/*
 * Scales the alphas of a gradient and carries it to and from XML; saving and loading use the same
 * three names, so a written node reads back.
 */
#include "Code/81.Components/Buffers/FaceColour.h"

#include "Code/89.Misc/Helper_xml.h"

namespace zav {

FaceColour FaceColour::WithAlphaFactor(float factor) const
{
    // Working on a copy keeps the stored alphas intact, so repeated draws do not fade the colour
    // further.
    FaceColour result = *this;
    result.colour0.a *= factor;
    result.colour1.a *= factor;
    return result;
}

void FaceColour::SaveToData(pugi::xml_node node) const
{
    colour0.SaveToData(NHelperXML::appendChild(node, L"colour0"));
    NHelperXML::appendAttribute(node, L"colour0_stop", colour0_stop);
    colour1.SaveToData(NHelperXML::appendChild(node, L"colour1"));
}

FaceColour FaceColour::CreateFromData(const pugi::xml_node& node)
{
    FaceColour result = Solid(CoreMath::Colour::White);
    result.colour0.LoadFromData(NHelperXML::childNamed(node, L"colour0"));
    result.colour0_stop = NHelperXML::attributeFloat(node, L"colour0_stop");
    result.colour1.LoadFromData(NHelperXML::childNamed(node, L"colour1"));
    return result;
}

}  // namespace zav
