// The rule-image fades of fadein and fadeout: an effect that reveals ("vn_fadein_alpha") or removes
// ("vn_fadeout_alpha") its object along the grey levels of a rule image, dark parts first, with a
// soft edge as wide as its vagueness. A fade-out ends its object when it finishes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_Timed.h"

namespace zav {

class NObj;
class Texture;

class NShader_FadeAlphaTex : public NShader_Timed {
public:
    explicit NShader_FadeAlphaTex(std::wstring name);

    // A "vn_fadein_alpha" effect for the object, or none after logging why. sync: the parsing
    // script waits until the effect ends.
    static std::shared_ptr<NShader> CreateFadein(const std::shared_ptr<NObj>& obj, const std::wstring& rule_image,
                                                 float vagueness, int32_t duration_ms, bool sync);
    // The same with "vn_fadeout_alpha"; the object ends when the effect does.
    static std::shared_ptr<NShader> CreateFadeout(const std::shared_ptr<NObj>& obj, const std::wstring& rule_image,
                                                  float vagueness, int32_t duration_ms, bool sync);
    // "NShader_FadeAlphaTex"; nothing, after one error, when "_name" selects no variant. The rule
    // image is loaded by the first update.
    static std::unique_ptr<NShader> CreateFromData(const pugi::xml_node& element);
    // The fragment source of a variant; the check "false" and empty text for any other name.
    static std::string GetShaderFile(const std::wstring& name);

    bool SaveObjToData(pugi::xml_node& parent) const override;
    bool Update(double delta_ms) override;
    void UpdateShaderVars() override;
    void AddDrawState(FrameSignature& signature) const override;
    void OnFinish() override;

private:
    // The effect of that variant, or none after logging that the creator failed.
    static std::shared_ptr<NShader> CreateVariant(const std::wstring& name, const wchar_t* creator,
                                                  const std::shared_ptr<NObj>& obj, const std::wstring& rule_image,
                                                  float vagueness, int32_t duration_ms, bool sync);
    bool Init(const std::shared_ptr<NObj>& target, const std::wstring& rule_image, float vagueness,
              int32_t duration_ms, bool sync);
    // Takes the variant's shared program; false when the name selects none.
    bool create_shader();

    std::wstring _alpha_texture_name;
    float _vague = 0.0f;
    std::shared_ptr<Texture> _texture_alpha;
    // One error per effect while the rule image stays missing, not one per step.
    bool _reported_missing_rule = false;
};

}  // namespace zav
