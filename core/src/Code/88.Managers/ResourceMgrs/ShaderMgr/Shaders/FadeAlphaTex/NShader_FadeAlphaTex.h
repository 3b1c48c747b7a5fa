// The rule-image fades of fadein and fadeout: an alpha-mask effect that reveals or hides an object
// along the grey levels of a rule image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zav {

class NObj;
class NShader;

class NShader_FadeAlphaTex {
public:
    // A "vn_fadein_alpha" effect for the object, or none after logging why. sync: the parsing
    // script waits until the effect ends.
    static std::shared_ptr<NShader> CreateFadein(const std::shared_ptr<NObj>& obj, const std::wstring& rule_image,
                                                 float vagueness, int32_t duration_ms, bool sync);
    // The same with "vn_fadeout_alpha"; the object ends when the effect does.
    static std::shared_ptr<NShader> CreateFadeout(const std::shared_ptr<NObj>& obj, const std::wstring& rule_image,
                                                  float vagueness, int32_t duration_ms, bool sync);
};

}  // namespace zav
