// The file names with which a touchable object shows its touch states and sounds them.
#pragma once

#include <optional>
#include <string>

#include <pugixml.hpp>

namespace zav {

struct UIBasicRes {
    std::wstring image_untouched;
    std::wstring image_touched;
    std::wstring image_clicked;
    std::wstring sound_touched;
    std::wstring sound_clicked;
    std::wstring image_highlighted;
    std::wstring image_disabled;

    bool operator==(const UIBasicRes&) const = default;

    // Appends the child "UIBasicRes" to node, one text attribute per name.
    static void SaveToData(pugi::xml_node node, const UIBasicRes& res);
    // None when node has no child "UIBasicRes"; a missing attribute reads as the empty name.
    static std::optional<UIBasicRes> LoadFromData(const pugi::xml_node& node);
};

}  // namespace zav
