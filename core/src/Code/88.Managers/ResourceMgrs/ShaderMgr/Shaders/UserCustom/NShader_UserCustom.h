// A game's own fragment shader file under "Shaders/" as an effect: on objects (shaderEffect,
// shaderEffectAdd) or on a range of layers (shaderEffectAuto), fed with its time and with variables
// from the script. It never finishes by itself; its duration shapes the time and says when a
// waiting script goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_Timed.h"

namespace zav {

class NObj;
class Texture;

class NShader_UserCustom : public NShader_Timed {
public:
    explicit NShader_UserCustom(std::wstring name);

    // The effect of the file (named as the script wrote it) for the target, or none when there is
    // no target; none when the file is missing or does not build (one error names the file).
    static std::shared_ptr<NShader> Create(const std::shared_ptr<NObj>& target, const std::wstring& filename,
                                           const std::vector<std::wstring>& vars, int32_t duration_ms, bool sync);
    // "NShader_UserCustom", built again from its file; nothing when it does not build.
    static std::unique_ptr<NShader> CreateFromData(const pugi::xml_node& element);
    // The image a picture name stands for: the first image of the named animation, or the name
    // itself; empty for an animation without an image. is_animation tells which.
    static std::optional<std::wstring> ImageOf(const std::wstring& name, bool& is_animation);

    bool SaveObjToData(pugi::xml_node& parent) const override;
    bool Update(double delta_ms) override;
    void UpdateShaderVars() override;
    void AddDrawState(FrameSignature& signature) const override;

    const std::vector<std::wstring>& GetVars() const { return _shader_vars; }

private:
    bool Init();

    std::wstring _shader_filename;
    std::vector<std::wstring> _shader_vars;
    double _delta_ms = 0.0;
    // The waiting script is let go once.
    bool _finished_once = false;
    // The picture of each variable that names one, with the image it was made for.
    struct VarPicture {
        std::wstring image;
        std::shared_ptr<Texture> texture;
    };
    std::vector<VarPicture> _var_pictures;
    // Positions of picture variables already reported missing: one error each, not one per step.
    std::set<std::size_t> _reported_missing;
};

}  // namespace zav
