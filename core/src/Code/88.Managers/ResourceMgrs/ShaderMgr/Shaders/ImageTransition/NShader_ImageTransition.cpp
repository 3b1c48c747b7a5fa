#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ImageTransition/NShader_ImageTransition.h"

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/RenderMgr/FrameSignature.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/EffectImage.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/ImageTransition/NShader_ImageTransitionImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/NShader_UserCustom.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/Texture2D.h"

namespace zav {

namespace {

const std::wstring kCrossFade = L"vn_imageTransition";
const std::wstring kRuleWipe = L"vn_imageTransition_alpha";

constexpr const char* transitionCommon = R"(//#version 100
precision mediump float;
uniform sampler2D texture_original;
uniform sampler2D var0;
uniform float time_passed_fraction;
in highp vec4 v_texCoords;
in mediump vec4 v_colour;
out vec4 FragColor;
)";

// The destination composited over the current picture. Two fully transparent pictures give
// transparent black, never 0 / 0.
constexpr const char* crossFadeMain = R"(
void main()
{
    vec2 uv = v_texCoords.xy;
    float t = time_passed_fraction;
    vec4 a = texture(texture_original, uv);
    vec4 b = texture(var0, uv);
    vec4 s = vec4(b.rgb, b.a * t);
    vec4 d = vec4(a.rgb, a.a * (1.0 - t));
    float out_a = s.a + d.a * (1.0 - s.a);
    vec3 out_rgb = out_a > 0.0 ? (s.rgb * s.a + d.rgb * d.a * (1.0 - s.a)) / out_a : vec3(0.0);
    // Two equally transparent pictures do not dip in the middle of the fade.
    if (abs(a.a - b.a) < 0.1)
        out_a = b.a;
    if (out_a <= 0.0) {
        FragColor = vec4(0.0);
        return;
    }
    FragColor = vec4(out_rgb, out_a) * v_colour;
}
)";

constexpr const char* ruleWipeMain = R"(
uniform sampler2D var1;

void main()
{
    vec2 uv = v_texCoords.xy;
    float r = texture(var1, uv).r;
    FragColor = v_colour * (r <= time_passed_fraction ? texture(var0, uv) : texture(texture_original, uv));
}
)";

}  // namespace

NShader_ImageTransition::NShader_ImageTransition(std::wstring name) : NShader_Timed(std::move(name)) {}

std::string NShader_ImageTransition::GetShaderFile(const std::wstring& name)
{
    if (name == kCrossFade)
        return std::string(transitionCommon) + crossFadeMain;
    if (name == kRuleWipe)
        return std::string(transitionCommon) + ruleWipeMain;
    CHECK(false);
    return {};
}

std::shared_ptr<NShader> NShader_ImageTransition::Create(const std::shared_ptr<NObj>& target,
                                                         const std::wstring& destination,
                                                         const std::wstring& rule_image, int32_t duration_ms,
                                                         bool sync)
{
    if (!target || !target->GetAbstractState(NStateGetMethod::GET).HasComponent<CSpriteAnimationCtrl>()) {
        CHECK_FAILED("state.HasComponent<CSpriteAnimationCtrl>()");
        return nullptr;
    }
    auto effect = std::make_shared<NShader_ImageTransition>(rule_image.empty() ? kCrossFade : kRuleWipe);
    effect->SetTarget(target);
    effect->_dest_texture_name = destination;
    effect->_alpha_texture_name = rule_image;
    effect->_timing.duration_ms = EffectTiming::InPlay() ? duration_ms : 0;
    effect->_timing.passed_ms = 0;
    if (!effect->Init())
        return nullptr;
    effect->_timing.sync_cmd = sync;
    if (!effect->_timing.CanHoldScript())
        return nullptr;
    effect->_timing.HoldScript();
    return effect;
}

std::shared_ptr<Texture> NShader_ImageTransition::FetchDestination() const
{
    bool is_animation = false;
    const std::optional<std::wstring> image = NShader_UserCustom::ImageOf(_dest_texture_name, is_animation);
    return image ? EffectImage::Fetch(*image) : nullptr;
}

bool NShader_ImageTransition::Init()
{
    const std::string source = GetShaderFile(_name);
    TakeVariantProgram(source, [&] { return std::make_shared<NShader_ImageTransitionImpl>(_name, source); });
    _destination = FetchDestination();
    if (!_destination)
        return false;
    const std::shared_ptr<NObj> target = getTargetObj();
    if (!target) {
        CHECK_FAILED("_target");
        return false;
    }
    const CSpriteAnimationCtrl* animation =
        target->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CSpriteAnimationCtrl>();
    const std::optional<TextureInfo> current = animation ? animation->GetCurrentTextureInfo_Optional() : std::nullopt;
    if (!current || !current->texture) {
        CHECK_FAILED("texture_info");
        return false;
    }
    const CoreMath::Vector2i from = current->texture->getSize();
    const CoreMath::Vector2i to = _destination->getSize();
    if (from != to) {
        ZAV_LOG_ERROR(L"source texture size: {} x {} != dest texture size: {} x {}", from.x(), from.y(), to.x(),
                      to.y());
        return false;
    }
    return true;
}

bool NShader_ImageTransition::Update(double delta_ms)
{
    // Nothing moves while the named target cannot be found.
    if (!NShader::Update(delta_ms))
        return false;
    _timing.passed_ms += _timing.StepMs(delta_ms);
    if (EffectTiming::Held())
        _timing.passed_ms = _timing.duration_ms + 1;
    if (_timing.duration_ms <= _timing.passed_ms) {
        OnFinish();
        return true;
    }
    UpdateShaderVars();
    return false;
}

void NShader_ImageTransition::UpdateShaderVars()
{
    const std::shared_ptr<NObj> target = getTargetObj();
    if (!target) {
        CHECK_FAILED("_target");
        return;
    }
    auto* program = dynamic_cast<NShader_ImageTransitionImpl*>(_shaderfile.get());
    if (!program)
        return;
    program->setTimePassedFraction(_timing.Fraction());
    NState_Abstract& state = target->GetAbstractState(NStateGetMethod::GET);
    if (const CColour* colour = state.TryGetComponent<CColour>()) {
        const CoreMath::Colour c = colour->GetVal();
        const float one = CoreMath::Colour::ValOne;
        program->setColour({c.r / one, c.g / one, c.b / one, c.a / one});
    }
    const CRenderable* renderable = state.TryGetComponent<CRenderable>();
    const bool smooth = renderable ? renderable->GetTextureSmooth() : false;
    const CSpriteAnimationCtrl* animation = state.TryGetComponent<CSpriteAnimationCtrl>();
    const std::optional<TextureInfo> current = animation ? animation->GetCurrentTextureInfo_Optional() : std::nullopt;
    // The fixed pictures are looked up once; one still missing is looked for again next frame.
    if (!_destination)
        _destination = FetchDestination();
    if (!_rule && !_alpha_texture_name.empty())
        _rule = EffectImage::Fetch(_alpha_texture_name);
    const std::shared_ptr<Texture> pictures[3] = {current ? current->texture : nullptr, _destination, _rule};
    // Every GL texture is made before any is bound: a first upload binds on the active unit.
    Gfx::Texture2D* gl[3] = {};
    for (int i = 0; i != 3; ++i)
        if (pictures[i]) {
            pictures[i]->setSmooth(smooth);
            gl[i] = pictures[i]->getGLTexture();
        }
    if (gl[0])
        program->bindTexture(*gl[0]);
    if (gl[1])
        program->bindDestination(*gl[1]);
    if (gl[2])
        program->bindRule(*gl[2]);
}

void NShader_ImageTransition::AddDrawState(FrameSignature& signature) const
{
    NShader::AddDrawState(signature);
    signature.Add(_timing.passed_ms);
    signature.Add(_timing.duration_ms);
}

void NShader_ImageTransition::OnFinish()
{
    const std::shared_ptr<NObj> target = getTargetObj();
    if (!target) {
        CHECK_FAILED("_target");
        return;
    }
    if (auto* animation = target->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CSpriteAnimationCtrl>())
        animation->loadTextureFromFile(_dest_texture_name);
    _shaderfile.reset();
    _destination.reset();
    _rule.reset();
    NShader_Timed::OnFinish();
}

}  // namespace zav
