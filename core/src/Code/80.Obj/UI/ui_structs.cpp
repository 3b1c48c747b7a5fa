#include "Code/80.Obj/UI/ui_structs.h"

#include <string_view>
#include <utility>

#include "Code/89.Misc/Helper_xml.h"

namespace zav {

namespace {

// Attribute names with their members, in the order they are written.
constexpr std::pair<std::wstring_view, std::wstring UIBasicRes::*> kFields[] = {
    {L"image_untouched", &UIBasicRes::image_untouched},
    {L"image_touched", &UIBasicRes::image_touched},
    {L"image_clicked", &UIBasicRes::image_clicked},
    {L"sound_touched", &UIBasicRes::sound_touched},
    {L"sound_clicked", &UIBasicRes::sound_clicked},
    {L"image_highlighted", &UIBasicRes::image_highlighted},
    {L"image_disabled", &UIBasicRes::image_disabled},
};

}  // namespace

void UIBasicRes::SaveToData(pugi::xml_node node, const UIBasicRes& res)
{
    pugi::xml_node resNode = NHelperXML::appendChild(node, L"UIBasicRes");
    for (const auto& [attribute, member] : kFields)
        NHelperXML::appendAttribute(resNode, attribute, std::wstring_view(res.*member));
}

std::optional<UIBasicRes> UIBasicRes::LoadFromData(const pugi::xml_node& node)
{
    const pugi::xml_node resNode = NHelperXML::childNamed(node, L"UIBasicRes");
    if (!resNode)
        return std::nullopt;
    UIBasicRes res;
    for (const auto& [attribute, member] : kFields)
        res.*member = NHelperXML::attributeText(resNode, attribute);
    return res;
}

}  // namespace zav
