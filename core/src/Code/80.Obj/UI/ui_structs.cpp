#include "Code/80.Obj/UI/ui_structs.h"

#include <string_view>
#include <utility>

#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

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

std::optional<UIBasicRes> UIBasicRes::LoadFromData(const pugi::xml_node& node, int index)
{
    pugi::xml_node resNode;
    for (const pugi::xml_node& child : node.children())
        if (NHelperXML::name(child) == L"UIBasicRes" && index-- == 0) {
            resNode = child;
            break;
        }
    if (!resNode)
        return std::nullopt;
    UIBasicRes res;
    for (const auto& [attribute, member] : kFields)
        res.*member = NHelperXML::attributeText(resNode, attribute);
    return res;
}

UIBasicRes UIBasicRes::FillDefaults(const UIBasicRes& res)
{
    UIBasicRes filled = res;
    if (res.image_untouched.empty())
        return filled;
    if (res.image_touched.empty())
        filled.image_touched = filled.image_untouched;
    if (res.image_clicked.empty())
        filled.image_clicked = filled.image_touched;
    if (res.image_highlighted.empty())
        filled.image_highlighted = filled.image_clicked;
    if (res.image_disabled.empty())
        filled.image_disabled = filled.image_untouched;
    return filled;
}

std::optional<CommandResult> UIBasicRes::CommandTriggerFetchResources_IfNeeded(const UIBasicRes& res,
                                                                               bool ignoreTrans)
{
    for (const std::wstring* image : {&res.image_untouched, &res.image_touched, &res.image_clicked,
                                      &res.image_highlighted, &res.image_disabled}) {
        if (image->empty())
            continue;
        if (!CTextureMgr::Exists()) {
            CHECK(CTextureMgr::Exists());
            return CommandResult::failure_error_handled;
        }
        if (auto fetching = CTextureMgr::GetInstance().CommandTriggerCreateTexture_IfNeeded(
                *image, StreamLifetime::temporary, ignoreTrans))
            return fetching;
    }
    for (const std::wstring* sound : {&res.sound_touched, &res.sound_clicked}) {
        if (sound->empty())
            continue;
        if (!CAudioMgr::Exists()) {
            CHECK(CAudioMgr::Exists());
            return CommandResult::failure_error_handled;
        }
        // The path soundEffect will play: a bare name lies under "SFX/".
        if (auto fetching = CAudioMgr::GetInstance().CommandTriggerFetchResource_IfNeeded(
                EvalZavPath(L"SFX/", *sound), StreamLifetime::temporary))
            return fetching;
    }
    return std::nullopt;
}

std::optional<CommandResult> Handle_touchableRes(const ParseInfo& source, UIBasicRes& res)
{
    if (source.tokens.size() < 4) {
        CHECK_FAILED("source.tokens.size() >= 4");
        return std::nullopt;
    }
    std::wstring UIBasicRes::*const order[] = {&UIBasicRes::image_untouched, &UIBasicRes::image_touched,
                                               &UIBasicRes::image_clicked,   &UIBasicRes::sound_touched,
                                               &UIBasicRes::sound_clicked,   &UIBasicRes::image_highlighted,
                                               &UIBasicRes::image_disabled};
    for (size_t i = 0; i != std::size(order); ++i)
        res.*order[i] = i + 1 < source.tokens.size()
                            ? CVarParserMgr::EvaluateBrackets_IfExists(source.tokens[i + 1])
                            : std::wstring();
    return UIBasicRes::CommandTriggerFetchResources_IfNeeded(res, false);
}

}  // namespace zav
