// The shader-side image transition of a sprite-like object: from its current image to a
// destination image or named animation, by a cross-fade ("vn_imageTransition") or a wipe through a
// rule image ("vn_imageTransition_alpha"). At the end the destination becomes the object's image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_Timed.h"

namespace zav {

class NObj;
class Texture;

class NShader_ImageTransition : public NShader_Timed {
public:
    explicit NShader_ImageTransition(std::wstring name);

    // The transition, or none: a target without sprite animation, a missing destination, one of
    // another size than the current frame (logged), or a '.' request while the script cannot wait.
    static std::shared_ptr<NShader> Create(const std::shared_ptr<NObj>& target, const std::wstring& destination,
                                           const std::wstring& rule_image, int32_t duration_ms, bool sync);
    // "NShader_ImageTransition"; nothing, after one error, when "_name" selects no variant.
    static std::unique_ptr<NShader> CreateFromData(const pugi::xml_node& element);
    // The fragment source of a variant; the check "false" and empty text for any other name.
    static std::string GetShaderFile(const std::wstring& name);

    bool SaveObjToData(pugi::xml_node& parent) const override;
    bool Update(double delta_ms) override;
    void UpdateShaderVars() override;
    void AddDrawState(FrameSignature& signature) const override;
    void OnFinish() override;

private:
    bool Init();
    std::shared_ptr<Texture> FetchDestination() const;

    std::wstring _dest_texture_name;
    std::wstring _alpha_texture_name;
    // The destination and rule pictures, found once (after Init) rather than every frame.
    std::shared_ptr<Texture> _destination;
    std::shared_ptr<Texture> _rule;
};

}  // namespace zav
