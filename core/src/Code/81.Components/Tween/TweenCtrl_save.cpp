#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

void CTweenCtrl::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CTweenCtrl");
    for (const TweenInfo& tween : _tweens)
        tween.SaveToData(node);
    pugi::xml_node excluded = NHelperXML::appendChild(node, L"_excluded_tween_types_forced");
    for (const TweenType type : _excluded_tween_types_forced)
        NHelperXML::appendAttribute(NHelperXML::appendChild(excluded, L"val"), L"val", static_cast<int>(type));
    pugi::xml_node stack = NHelperXML::appendChild(node, L"_tween_stack");
    for (const TweenStackEntry& entry : _tween_stack) {
        pugi::xml_node val = NHelperXML::appendChild(stack, L"val");
        NHelperXML::appendAttribute(val, L"wait_ms", entry.wait_ms);
        NHelperXML::appendAttribute(val, L"command", entry.command);
    }
}

std::unique_ptr<CTweenCtrl> CTweenCtrl::CreateFromData(const pugi::xml_node& node)
{
    if (NHelperXML::name(node) != L"CTweenCtrl") {
        CHECK(NHelperXML::name(node) == L"CTweenCtrl");
        return nullptr;
    }
    auto ctrl = std::make_unique<CTweenCtrl>();
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::wstring name = NHelperXML::name(child);
        if (name == L"TweenInfo") {
            const std::unique_ptr<TweenInfo> tween = TweenInfo::CreateFromData(child);
            if (!tween) {
                CHECK(tween);
                return nullptr;
            }
            ctrl->_tweens.push_back(*tween);
        } else if (name == L"_excluded_tween_types_forced") {
            ctrl->_excluded_tween_types_forced.clear();
            for (const pugi::xml_node& val : child.children())
                if (val.type() == pugi::node_element)
                    ctrl->_excluded_tween_types_forced.insert(
                        static_cast<TweenType>(static_cast<uint8_t>(NHelperXML::attributeInt(val, L"val"))));
        } else if (name == L"_tween_stack") {
            ctrl->_tween_stack.clear();
            for (const pugi::xml_node& val : child.children())
                if (val.type() == pugi::node_element)
                    ctrl->_tween_stack.push_back(
                        {NHelperXML::attributeFloat(val, L"wait_ms"), NHelperXML::attributeText(val, L"command")});
        }
    }
    return ctrl;
}

}  // namespace zav
