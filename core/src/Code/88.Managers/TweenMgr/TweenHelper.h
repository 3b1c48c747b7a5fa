// Reading tween choices from script and settings tokens. For now only the easing-method token.
#pragma once

#include <string>

#include "Code/88.Managers/TweenMgr/TweenMethod.h"

namespace zav {

class CTweenHelper {
public:
    // A method and whether the token named it (else it is the current default).
    struct MethodToken {
        TweenMethod method = TweenMethod::Linear;
        bool is_explicit = false;
    };

    // "a" followed by a number gives that method (its low 8 bits); any other text gives the current
    // value of the system variable tweenMethodDefault (Linear without system variables).
    static MethodToken getTweenMethodFromToken(const std::wstring& token);
};

}  // namespace zav
