/*
 * Moves a colour between its four floats and the attributes of an XML element; neither direction
 * calls ToByte, so components outside 0 to 255 are not clamped here.
 */
#include "Code/90.Utility/Colour.h"

#include <algorithm>
#include <cmath>

#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav::CoreMath {

Colour::Colour(const pugi::xml_node& node) { LoadFromData(node); }

void Colour::LoadFromData(const pugi::xml_node& node)
{
    // A failed CHECK only reports and carries on, so the return below is what keeps the old
    // values.
    CHECK(!node.empty());
    if (node.empty())
        return;
    r = NHelperXML::attributeFloat(node, L"r");
    g = NHelperXML::attributeFloat(node, L"g");
    b = NHelperXML::attributeFloat(node, L"b");
    a = NHelperXML::attributeFloat(node, L"a");
}

void Colour::SaveToData(pugi::xml_node node) const
{
    NHelperXML::appendAttribute(node, L"r", r);
    NHelperXML::appendAttribute(node, L"g", g);
    NHelperXML::appendAttribute(node, L"b", b);
    NHelperXML::appendAttribute(node, L"a", a);
}

float Colour::ToByte(float value, bool wrap)
{
    // Tested first because clamp would hand a NaN straight back.
    if (std::isnan(value))
        return ValZero;
    if (!wrap)
        return std::clamp(value, ValZero, ValOne);
    // fmod of an infinity is NaN; without wrap, the clamp has already made it 0 or 255.
    if (std::isinf(value))
        return ValZero;
    // fmod is exact, so huge values wrap without an out-of-range integer conversion.
    const float low = std::fmod(std::trunc(value), 256.0f);
    // Adding +0 turns a negative zero into 0.
    return low < 0.0f ? low + 256.0f : low + 0.0f;
}

}  // namespace zav::CoreMath
