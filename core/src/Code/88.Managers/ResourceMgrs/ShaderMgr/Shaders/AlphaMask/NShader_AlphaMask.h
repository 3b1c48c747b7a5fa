// The alpha-mask effect: one pass that shows its object only where a mask object's picture is
// opaque ("vn_alphaMask"), or cuts the mask's shape out of it ("vn_alphaMask_inverse"). Particles
// copy their maker's. It finishes once the mask object stops running.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"

namespace zav {

class NObj;

class NShader_AlphaMask : public NShader {
public:
    explicit NShader_AlphaMask(std::wstring name);

    // apply_type 0 multiply, any other inverse. None, after an error, for a target that is not a
    // coloured, placed sprite.
    static std::shared_ptr<NShader> Create(const std::shared_ptr<NObj>& target, const std::shared_ptr<NObj>& mask,
                                           int32_t apply_type);
    // "NShader_AlphaMask"; nothing, after one error, when "_name" selects no variant.
    static std::unique_ptr<NShader> CreateFromData(const pugi::xml_node& element);
    static std::string GetShaderFile(const std::wstring& name);

    bool SaveObjToData(pugi::xml_node& parent) const override;
    bool Update(double delta_ms) override;
    void UpdateShaderVars() override;
    void AddDrawState(FrameSignature& signature) const override;

    const std::shared_ptr<NObj>& GetMaskObj() const { return _mask_obj; }
    int32_t GetApplyType() const { return _apply_type; }

private:
    bool Init();

    std::shared_ptr<NObj> _mask_obj;
    std::wstring _mask_name;
    int32_t _apply_type = 0;
};

}  // namespace zav
