#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/FadeAlphaTex/NShader_FadeAlphaTex.h"

#include <algorithm>

#include <fmt/format.h>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Colour.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/RenderMgr/FrameSignature.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/EffectImage.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/FadeAlphaTex/NShader_FadeAlphaTexImpl.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

const std::wstring kFadein = L"vn_fadein_alpha";
const std::wstring kFadeout = L"vn_fadeout_alpha";

// s is the edge at the rule value a; equal edges (no vagueness) have undefined smoothstep in
// GLSL ES, so they make a hard edge.
constexpr const char* fadeCommon = R"(//#version 100
precision mediump float;
uniform sampler2D texture_original;
uniform sampler2D var0;
uniform float g_min;
uniform float g_max;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;

float edge(float a)
{
    if (g_max <= g_min)
        return step(g_max, a);
    return smoothstep(g_min, g_max, a);
}
)";

constexpr const char* fadeinMain = R"(
void main()
{
    vec2 uv = v_texCoords.xy;
    float a = texture(var0, uv).r;
    FragColor = v_colour * texture(texture_original, uv);
    FragColor.a *= 1.0 - edge(a);
}
)";

constexpr const char* fadeoutMain = R"(
void main()
{
    vec2 uv = v_texCoords.xy;
    float a = texture(var0, uv).r;
    FragColor = v_colour * texture(texture_original, uv);
    FragColor.a *= edge(a);
}
)";

}  // namespace

NShader_FadeAlphaTex::NShader_FadeAlphaTex(std::wstring name) : NShader_Timed(std::move(name)) {}

std::string NShader_FadeAlphaTex::GetShaderFile(const std::wstring& name)
{
    if (name == kFadein)
        return fmt::format("{}{}", fadeCommon, fadeinMain);
    if (name == kFadeout)
        return fmt::format("{}{}", fadeCommon, fadeoutMain);
    CHECK(false);
    return {};
}

std::shared_ptr<NShader> NShader_FadeAlphaTex::CreateFadein(const std::shared_ptr<NObj>& obj,
                                                            const std::wstring& rule_image, float vagueness,
                                                            int32_t duration_ms, bool sync)
{
    return CreateVariant(kFadein, L"CreateFadein", obj, rule_image, vagueness, duration_ms, sync);
}

std::shared_ptr<NShader> NShader_FadeAlphaTex::CreateFadeout(const std::shared_ptr<NObj>& obj,
                                                             const std::wstring& rule_image, float vagueness,
                                                             int32_t duration_ms, bool sync)
{
    return CreateVariant(kFadeout, L"CreateFadeout", obj, rule_image, vagueness, duration_ms, sync);
}

std::shared_ptr<NShader> NShader_FadeAlphaTex::CreateVariant(const std::wstring& name, const wchar_t* creator,
                                                             const std::shared_ptr<NObj>& obj,
                                                             const std::wstring& rule_image, float vagueness,
                                                             int32_t duration_ms, bool sync)
{
    auto effect = std::make_shared<NShader_FadeAlphaTex>(name);
    if (!effect->Init(obj, rule_image, vagueness, duration_ms, sync)) {
        ZAV_LOG_ERROR(L"NShader_FadeAlphaTex {} failed", creator);
        return nullptr;
    }
    return effect;
}

bool NShader_FadeAlphaTex::create_shader()
{
    const std::string source = GetShaderFile(_name);
    return TakeVariantProgram(source, [&] { return std::make_shared<NShader_FadeAlphaTexImpl>(_name, source); });
}

bool NShader_FadeAlphaTex::Init(const std::shared_ptr<NObj>& target, const std::wstring& rule_image, float vagueness,
                                int32_t duration_ms, bool sync)
{
    if (!create_shader())
        return false;
    SetTarget(target);
    _alpha_texture_name = rule_image;
    _vague = vagueness;
    _timing.duration_ms = EffectTiming::InPlay() ? duration_ms : 0;
    _timing.passed_ms = 0;
    _timing.sync_cmd = sync;
    if (!_timing.CanHoldScript())
        return false;
    if (!_alpha_texture_name.empty()) {
        _texture_alpha = EffectImage::Fetch(_alpha_texture_name);
        if (!_texture_alpha)
            return false;
    }
    _timing.HoldScript();
    return true;
}

bool NShader_FadeAlphaTex::Update(double delta_ms)
{
    NShader::Update(delta_ms);
    // The first step of a fade never jumps ahead.
    _timing.passed_ms = std::max(0.0, _timing.passed_ms + _timing.StepMs(delta_ms));
    UpdateShaderVars();

    const float t = _timing.Fraction();
    const float one = 1.0f + _vague;
    const bool finished =
        t * one >= one || !EffectTiming::InPlay() || (EffectTiming::Skipping() && getTargetObj() != nullptr);
    if (!finished)
        return false;
    OnFinish();
    return true;
}

void NShader_FadeAlphaTex::UpdateShaderVars()
{
    const float t = _timing.Fraction();
    const float g_max = t * (1.0f + _vague);
    auto* program = dynamic_cast<NShader_FadeAlphaTexImpl*>(_shaderfile.get());
    if (program)
        program->setEdges(g_max - _vague, g_max);
    if (_alpha_texture_name.empty())
        return;
    if (!_texture_alpha) {
        _texture_alpha = EffectImage::Fetch(_alpha_texture_name);
        if (!_texture_alpha) {
            if (!_reported_missing_rule)
                CHECK_FAILED("_texture_alpha");
            _reported_missing_rule = true;
            return;
        }
    }
    Gfx::Texture2D* rule = _texture_alpha->getGLTexture();
    if (rule && program)
        program->bindRule(*rule);
}

void NShader_FadeAlphaTex::AddDrawState(FrameSignature& signature) const
{
    NShader::AddDrawState(signature);
    signature.Add(_timing.passed_ms);
    signature.Add(_timing.duration_ms);
    signature.Add(static_cast<const Texture*>(_texture_alpha.get()));
}

void NShader_FadeAlphaTex::OnFinish()
{
    NShader_Timed::OnFinish();
    const std::shared_ptr<NObj> target = getTargetObj();
    if (!target || _name != kFadeout)
        return;
    if (CColour* colour = target->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CColour>())
        colour->SetAlpha(0.0f);
    target->Destroy();
}

}  // namespace zav
