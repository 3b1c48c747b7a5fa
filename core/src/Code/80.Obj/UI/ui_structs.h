// The file names with which a touchable object shows its touch states and sounds them.
#pragma once

#include <string>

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
};

}  // namespace zav
