#include "Code/80.Obj/Particle/NParticle.h"

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/TweenMgr/Easing.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"

namespace zav {

namespace {

float Lerp(float start, float end, float t) { return start + (end - start) * t; }

}  // namespace

NParticle::NParticle() : NObj(NType::particle, L"vn_particle")
{
    AddComponent<CRenderable>();
    AddComponent<CSpriteAnimationCtrl>();
    AddComponent<CTransform>();
    AddComponent<CColour>();
    AddComponent<CPlayable>(PlayState::playing);
    AddComponent<CMask>();
    AddComponent<CShaderCtrl>();
    SetOwnerObj(this);
}

NParticle::~NParticle() = default;

std::shared_ptr<NParticle> NParticle::Create(const std::wstring& image)
{
    auto particle = std::make_shared<NParticle>();
    CSpriteAnimationCtrl& animation = particle->GetComponent<CSpriteAnimationCtrl>();
    if (!animation.loadTextureFromFile(image))
        return nullptr;
    const TextureInfo info = animation.GetCurrentTextureInfo();
    particle->GetComponent<CTransform>().SetBoundsCentered(info.render_size);
    return particle;
}

NState_Abstract& NParticle::GetAbstractState(NStateGetMethod /*method*/) { return *this; }

void NParticle::Update(double ms)
{
    CComponentContainer::Update(ms);
    NObj::Update(ms);
    const PlayState play = GetComponent<CPlayable>().GetPlayState();
    if (play != PlayState::playing) {
        if (play == PlayState::stopped)
            time_passed_ms = 0.0;
        return;
    }
    time_passed_ms += ms;
    if (time_passed_ms >= lifetime_ms) {
        Destroy();
        return;
    }
    const auto t = static_cast<float>(ClampToOne(time_passed_ms / lifetime_ms));

    GetComponent<CColour>().SetRaw(CoreMath::Colour(
        Lerp(colour_start.r, colour_end.r, t), Lerp(colour_start.g, colour_end.g, t),
        Lerp(colour_start.b, colour_end.b, t), Lerp(colour_start.a, colour_end.a, t)));
    CTransform& transform = GetComponent<CTransform>();
    transform.SetScale(Lerp(zoom_start.x(), zoom_end.x(), t), Lerp(zoom_start.y(), zoom_end.y(), t), 100.0f);
    transform.SetRotation(0.0f, 0.0f, Lerp(rotation_start.x(), rotation_end.x(), t));

    const auto s = static_cast<float>(ms / 1000.0);
    const CoreMath::Vector3f old = velocity;
    velocity = CoreMath::Vector3f(old.x() + acceleration.x() * s, old.y() + acceleration.y() * s,
                                  old.z() + acceleration.z() * s);
    const CoreMath::Vector3f at = transform.getZavPositionTLXYR();
    transform.SetXYR(at.x() + CTweenHelper::JumpOffset(old.x(), velocity.x(), s),
                     at.y() + CTweenHelper::JumpOffset(old.y(), velocity.y(), s),
                     at.z() + CTweenHelper::JumpOffset(old.z(), velocity.z(), s));
}

void NParticle::Update_First() { GetComponent<CTransform>().Update_First(); }

void NParticle::Update_Last() { GetComponent<CTransform>().Update_Last(); }

void NParticle::Draw(double ms)
{
    if (!_sprite_buffer)
        _sprite_buffer = std::make_shared<CSpriteBuffer>();
    _sprite_buffer->UpdateRenderState(*this, ms);
}

}  // namespace zav
